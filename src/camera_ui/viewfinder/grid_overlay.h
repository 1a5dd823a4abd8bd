#pragma once

#include <QWidget>

#include <optional>

// The rule-of-thirds grid over the picture (ThirdsGrid's lines across the
// whole view), drawn as hairlines. The lines end where the
// tab's controls begin, so they never run through them. It takes no clicks.
class GridOverlay : public QWidget {
    Q_OBJECT

public:
    explicit GridOverlay(QWidget* parent = nullptr);

    // Where the lines stop, from the top of the view: below lie the tab's
    // controls. The whole height until set.
    void setLinesEnd(int y);
    std::optional<int> linesEnd() const { return linesEnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> linesEnd_;
};
