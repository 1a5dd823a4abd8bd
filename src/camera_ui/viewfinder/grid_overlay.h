#pragma once

#include <QLineF>
#include <QSizeF>
#include <QWidget>

#include <array>

// The rule-of-thirds grid over the picture: two vertical and two horizontal
// hairlines at a third and two thirds of the view. It takes no clicks.
class GridOverlay : public QWidget {
    Q_OBJECT

public:
    explicit GridOverlay(QWidget* parent = nullptr);

    // The four lines in a view of this size, in drawing order.
    static std::array<QLineF, 4> lines(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
