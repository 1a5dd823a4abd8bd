#pragma once

#include "ui/painting/adaptive_color.h"

#include <QColor>
#include <QLabel>
#include <QMargins>

// A label on a rounded plate of its own: a notice or a badge over a picture
// or a window. The plate is filled with `fill`, its corners `radius` (0: a
// capsule, its ends half its height), `padding` between its edge and the
// text; the text is written in `ink`, recoloured whenever the appearance
// changes.
class PlateLabel : public QLabel {
    Q_OBJECT

public:
    struct Plate {
        QColor fill;
        AdaptiveColor ink;
        double radius = 0;
        QMargins padding;
    };

    explicit PlateLabel(const Plate& plate, QWidget* parent = nullptr);

    const Plate& plate() const { return plate_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    Plate plate_;
};
