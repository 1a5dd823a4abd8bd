#pragma once

#include <QLineF>
#include <QWidget>

#include <array>

class AnimatedValue;

// The rule-of-thirds lines laid exactly over the shown picture while a crop
// preset is chosen. It fades in and out; it takes no input.
class CropGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kFadeSeconds = 0.18;

    explicit CropGrid(QWidget* parent = nullptr);

    // The four segments for a picture of `size`: the first vertical, the
    // first horizontal, the second vertical, the second horizontal.
    static std::array<QLineF, 4> segments(const QSizeF& size);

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
