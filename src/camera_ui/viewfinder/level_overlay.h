#pragma once

#include <QLineF>
#include <QSizeF>
#include <QWidget>

// A fixed horizontal reference line across the middle of the picture, 36 % of
// its width long and centred. It follows no tilt or motion, and takes no clicks.
class LevelOverlay : public QWidget {
    Q_OBJECT

public:
    explicit LevelOverlay(QWidget* parent = nullptr);

    // The line in a view of this size.
    static QLineF line(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
