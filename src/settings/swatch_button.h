#pragma once

#include "ui/timing.h"

#include <QAbstractButton>
#include <QSize>

#include <functional>
#include <optional>

class AnimatedValue;
class QPainter;

// A chip of the Look tab: a rounded swatch over its name. The swatch is
// filled by the owner's painter and outlined in the accent, 2 points wide,
// while the chip is chosen, else by a 0.6-point hairline; the name is in
// chrome when chosen, dimmed otherwise. The whole chip takes the click; the
// owner decides what is chosen.
class SwatchButton : public QAbstractButton {
    Q_OBJECT

public:
    // Paints the swatch's fill into `area` (the painter is clipped to the
    // rounded swatch).
    using Fill = std::function<void(QPainter& painter, const QRectF& area, const QWidget& chip)>;
    struct Shape {
        QSize swatch;
        double radius;
        int gap;  // between the swatch and the name
        // The least width the swatch narrows to when the row is short of room.
        int narrowest;
    };

    SwatchButton(const QString& name, Shape shape, Fill fill, QWidget* parent = nullptr);

    bool isChosen() const { return chosen_; }
    // Marks the chip; with a timing the outline and the name move there
    // along it, else at once.
    void setChosen(bool chosen, std::optional<Timing> timing = std::nullopt);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The swatch's rectangle in the chip.
    QRectF swatchRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont nameFont() const;

    Shape shape_;
    Fill fill_;
    bool chosen_ = false;
    AnimatedValue* amount_;
};
