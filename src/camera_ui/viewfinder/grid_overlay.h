#pragma once

#include <QLineF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <optional>

// The rule-of-thirds grid over the picture: two vertical and two horizontal
// hairlines at a third and two thirds of the view. The lines end where the
// tab's controls begin, so they never run through them. It takes no clicks.
class GridOverlay : public QWidget {
    Q_OBJECT

public:
    explicit GridOverlay(QWidget* parent = nullptr);

    // The four lines in a view of this size, in drawing order.
    static std::array<QLineF, 4> lines(const QSizeF& size);

    // Where the lines stop, from the top of the view: below lie the tab's
    // controls. The whole height until set.
    void setLinesEnd(int y);
    std::optional<int> linesEnd() const { return linesEnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> linesEnd_;
};
