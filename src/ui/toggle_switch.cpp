/*
 * Draws a switch whose knob place and track colour both come from one number, position_, running
 * from 0 for off to 1 for on. A change of the checked state ends in follow(), which jumps to the
 * new end or starts slide_ towards it. The animation writes its steps through the position
 * property, and setPosition asks for the repaint.
 */
#include "ui/toggle_switch.h"

#include "core/time_scale.h"
#include "ui/palette.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), slide_(this, "position") {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    // The checked state may change by setChecked or by a click: both follow.
    connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::follow);
}

// The platform switch at 0.85 of its size.
QSize ToggleSwitch::sizeHint() const { return {32, 19}; }

void ToggleSwitch::setPosition(double position) {
    position_ = position;
    update();
}

// setChecked comes here even while signals are blocked, when toggled would not arrive.
void ToggleSwitch::checkStateSet() { follow(); }
void ToggleSwitch::nextCheckState() { QAbstractButton::nextCheckState(); }

void ToggleSwitch::follow() {
    const double target = isChecked() ? 1 : 0;
    // A slide still running would go on writing its own positions over the new ones.
    slide_.stop();
    const int duration = TimeScale::milliseconds(0.18);
    if (duration <= 0 || !isVisible()) {
        setPosition(target);
        return;
    }
    slide_.setDuration(duration);
    // Starting from the drawn position lets a switch flipped at 0.4 turn back from 0.4 without a
    // jump.
    slide_.setStartValue(position_);
    slide_.setEndValue(target);
    slide_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.6);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QColor off = Palette::recess().in(this);
    QColor on = Palette::accent();
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * position_, off.greenF() + (on.greenF() - off.greenF()) * position_,
                 off.blueF() + (on.blueF() - off.blueF()) * position_);
    painter.setPen(QPen(Palette::hairline().in(this), 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 3;
    // At 32 by 19 the track is 31 by 18 and the knob 15, so x runs from 2 to 15, leaving 1.5 at
    // either end.
    const double x = track.left() + 1.5 + (track.width() - knob - 3) * position_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
