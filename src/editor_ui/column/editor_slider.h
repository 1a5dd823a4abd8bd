#pragma once

#include <QWidget>

#include <optional>

class AnimatedValue;
class QLabel;
class QSlider;
class Timing;

// One labelled slider row of the editor: the title and the value text over
// a slider across a float range. The slider has 10000 steps mapped onto the
// range; a movement announces the value narrowed to float. The row holds no
// value of its own beyond what it shows: its owner sets it.
class EditorSlider final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSteps = 10000;

    // `format` is a printf format with one floating-point conversion.
    EditorSlider(const QString& title, float minimum, float maximum, const char* format, QWidget* parent = nullptr);

    // The value text for `value` under `format`, as printf writes it.
    static QString valueText(const char* format, float value);
    // The value at a slider position, and the nearest position of a value.
    float valueAt(int position) const;
    int positionOf(float value) const;

    // The value the row rests at (the neutral recipe's): the position
    // nearest it gives exactly it, so a slider dragged back is neutral again.
    void setRestingValue(float value) { resting_ = value; }

    // Shows `value`, the handle moving there at once or along `timing`;
    // announces nothing.
    void setValue(float value);
    void glideTo(float value, const Timing& timing);
    float value() const { return value_; }

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }
    QLabel* titleLabel() const { return title_; }

Q_SIGNALS:
    void moved(float value);

private:
    void showValue(float value);

    float minimum_;
    float maximum_;
    const char* format_;
    float value_;
    std::optional<float> resting_;
    QLabel* title_;
    QLabel* valueLabel_;
    QSlider* slider_;
    AnimatedValue* handle_;
};
