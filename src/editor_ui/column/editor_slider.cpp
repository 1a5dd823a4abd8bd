/*
 * Maps a float range onto an integer slider and keeps the handle, the value text and the stored
 * value in step. A drag runs from the slider to the handle's animated position, then to the text
 * and the moved signal. A value set by the owner runs the other way, from the handle to the slider
 * with the slider's signals blocked, so moved is not emitted. Both paths meet in showValue.
 */
#include "editor_ui/column/editor_slider.h"

#include "ui/animated_value.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A wheel turned over the column scrolls the column: a slider moves only
// when dragged or clicked.
class ColumnSlider final : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // An ignored wheel event passes on to the parent widget.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

}  // namespace

EditorSlider::EditorSlider(const QString& title, float minimum, float maximum, const char* format, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      format_(format),
      value_(minimum),
      title_(new QLabel(title, this)),
      valueLabel_(new QLabel(this)),
      slider_(new ColumnSlider(Qt::Horizontal, this)),
      handle_(new AnimatedValue(0, this)) {
    title_->setFont(sizedFont(this, 11, QFont::Normal));
    setInk(title_, Palette::chrome().in(this));
    valueLabel_->setFont(sizedFont(this, 10, QFont::Medium));
    setInk(valueLabel_, Palette::accent());
    slider_->setRange(0, kSteps);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setAttribute(Qt::WA_MacMiniSize);
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, Palette::accent());
    slider_->setPalette(tint);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(title_);
    line->addStretch(1);
    line->addWidget(valueLabel_);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    rows->addLayout(line);
    rows->addWidget(slider_);

    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        const float value = valueAt(position);
        // The animated position follows the drag, so a later glide starts from where the user left
        // the handle.
        handle_->setImmediately(position);
        showValue(value);
        Q_EMIT moved(value);
    });
    connect(handle_, &AnimatedValue::changed, this, [this](double position) {
        // Without the blocker, each animation step would come back through valueChanged and be
        // announced as a user's movement.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(std::lround(position)));
    });
    // Fills in the value text, which is still empty at this point.
    setValue(minimum);
}

QString EditorSlider::valueText(const char* format, float value) {
    // printf's rounding, not QString::number's: halves read as the C library
    // writes them everywhere else.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return QString::fromUtf8(text);
}

float EditorSlider::valueAt(int position) const {
    // Steps alone can miss the resting value: on a range of 0 to 3, a resting value of 1 has
    // position 3333, which would read back as 0.9999.
    if (resting_ && position == positionOf(*resting_)) return *resting_;
    const double fraction = static_cast<double>(position) / kSteps;
    return static_cast<float>(static_cast<double>(minimum_) +
                              (static_cast<double>(maximum_) - static_cast<double>(minimum_)) * fraction);
}

int EditorSlider::positionOf(float value) const {
    const double span = static_cast<double>(maximum_) - static_cast<double>(minimum_);
    // An empty or reversed range has no usable fraction, so everything sits at position 0 and
    // nothing is divided by zero.
    if (span <= 0) return 0;
    const double fraction = (static_cast<double>(value) - static_cast<double>(minimum_)) / span;
    // Values outside the range stop at an end of the slider, though showValue still stores and
    // prints them as given.
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps));
}

void EditorSlider::setValue(float value) {
    showValue(value);
    handle_->setImmediately(positionOf(value));
}

void EditorSlider::glideTo(float value, const Timing& timing) {
    // The text and value() take the target at once; only the handle travels.
    showValue(value);
    handle_->animateTo(positionOf(value), timing);
}

void EditorSlider::showValue(float value) {
    value_ = value;
    valueLabel_->setText(valueText(format_, value));
}
