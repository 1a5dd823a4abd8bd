#pragma once

#include <QWidget>

class AnimatedValue;

// The rule-of-thirds lines (ThirdsGrid's) laid exactly over the shown picture while a crop
// preset is chosen. It fades in and out; it takes no input.
class CropGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kFadeSeconds = 0.18;

    explicit CropGrid(QWidget* parent = nullptr);

    // Fades the grid in or out (the widget hides once faded out).
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedValue* opacity_;
    bool shown_ = false;
};
