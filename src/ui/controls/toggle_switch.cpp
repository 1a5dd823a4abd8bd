/*
 * Draws an on/off switch whose look follows one number, the position, from 0 to 1. A change of the
 * checked state leads to follow(), which animates or sets the position; each new position asks for
 * a repaint, and painting derives the track's colour and the knob's place from it.
 */
#include "ui/controls/toggle_switch.h"

#include "core/time_scale.h"
#include "ui/controls/accent_tick.h"
#include "ui/painting/palette.h"

#include <QPainter>

namespace {

constexpr double kKnobMargin = 1.5;

// The off track: dark enough to hold a white knob on light glass, light
// enough to show on dark glass.
const AdaptiveColor& offTrack() {
    static const AdaptiveColor colour =
        adaptive(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.24f), QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.13f));
    return colour;
}

QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto along = [amount](float a, float b) { return static_cast<float>(a + (b - a) * amount); };
    return QColor::fromRgbF(along(from.redF(), to.redF()), along(from.greenF(), to.greenF()),
                            along(from.blueF(), to.blueF()), along(from.alphaF(), to.alphaF()));
}

}  // namespace

// The animation finds its property by this string, so it must match the Q_PROPERTY name in the
// header.
ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), slide_(this, "position") {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    // The checked state may change by setChecked or by a click: both follow.
    connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::follow);
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

// The desktop's switch at 0.85 of its size.
QSize ToggleSwitch::sizeHint() const { return {32, 19}; }

void ToggleSwitch::setPosition(double position) {
    position_ = position;
    update();
}

// Qt calls this from setChecked even while signals are blocked, when toggled would not arrive.
void ToggleSwitch::checkStateSet() { follow(); }

void ToggleSwitch::follow() {
    const double target = isChecked() ? 1 : 0;
    slide_.stop();
    const int duration = TimeScale::milliseconds(0.18);
    if (duration <= 0 || !isVisible()) {
        setPosition(target);
        return;
    }
    slide_.setDuration(duration);
    // From where the knob is now, so a change in mid-slide turns it round without a jump.
    slide_.setStartValue(position_);
    slide_.setEndValue(target);
    slide_.start();
}

QColor ToggleSwitch::trackColour() const { return mix(offTrack().in(this), Palette::accent(), position_); }

QRectF ToggleSwitch::knobRect() const {
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double knob = track.height() - 2 * kKnobMargin;
    // At 32 by 19 the track is 31 by 18 and the knob 15 wide; its left edge runs from 2 at
    // position 0 to 15 at position 1.
    const double x = track.left() + kKnobMargin + (track.width() - knob - 2 * kKnobMargin) * position_;
    return {x, track.top() + kKnobMargin, knob, knob};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.6);
    // The same inset as in knobRect(): the two must agree, or the knob sits off centre in the
    // track.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(QPen(Palette::hairline().in(this), 0.5));
    painter.setBrush(trackColour());
    painter.drawRoundedRect(track, radius, radius);
    // The knob with a faint shadow under it, so it reads on a pale track too.
    const QRectF knob = knobRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.18f));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.25, -0.25, 0.25, 0.25));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}
