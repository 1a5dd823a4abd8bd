/*
 * Draws four dots that swell and brighten in turn, driven by one looping phase from 0 to 1.
 * Showing the widget starts cycle_, whose values go through setPhase into phase_ and ask for a
 * repaint; hiding it stops the cycle. paint() is static and works from its arguments alone, taking
 * each dot's look from dotLook() and pulse().
 */
#include "ui/controls/thinking_dots.h"

#include "core/time_scale.h"
#include "ui/controls/accent_tick.h"
#include "ui/painting/palette.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPulseLength = 0.28;
constexpr double kRestOpacity = 0.28;
constexpr double kRestScale = 0.82;

}  // namespace

// Gives half a sine wave over the first 0.28 of the cycle after the dot's offset, and 0 for the
// rest. At offset 0, phase 0.14 is the peak of 1; at offset 0.75, phase 0.1 has wrapped round to
// 0.35 and gives 0.
double ThinkingDots::pulse(double phase, double offset) {
    const double shifted = phase + 1 - offset;
    const double t = shifted - std::floor(shifted);
    return t < kPulseLength ? std::sin(std::numbers::pi * t / kPulseLength) : 0.0;
}

ThinkingDots::DotLook ThinkingDots::dotLook(int index, double phase) {
    const double c = pulse(phase, kOffsets.at(static_cast<size_t>(index)));
    // As c goes from 0 to 1, opacity rises from 0.28 to 1 and scale from 0.82 to 1.12.
    return DotLook{.opacity = kRestOpacity + 0.72 * c, .scale = kRestScale + 0.3 * c};
}

ThinkingDots::ThinkingDots(double size, double gap, std::optional<QColor> tint, std::optional<QString> label,
                           QWidget* parent)
    : QWidget(parent), size_(size), gap_(gap), tint_(std::move(tint)), cycle_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // One element for assistive technology, named after the work.
    setAccessibleName(label.value_or(QStringLiteral("Working")));
    setFocusPolicy(Qt::NoFocus);
    connect(cycle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setPhase(value.toDouble()); });
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

QColor ThinkingDots::dotColor() const { return tint_.value_or(Palette::accent()); }

bool ThinkingDots::isCycling() const { return cycle_->state() == QAbstractAnimation::Running; }

void ThinkingDots::setPhase(double phase) {
    phase_ = phase;
    update();
}

QSize ThinkingDots::sizeHint() const {
    // Room for a dot at the peak of its pulse (112 %).
    const int side = static_cast<int>(std::ceil(2 * size_ + gap_ + size_ * 0.3));
    return {side, side};
}

void ThinkingDots::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing begins at the start of the cycle, and this is also the phase that stays when
    // startCycle runs nothing.
    phase_ = 0;
    startCycle(*cycle_);
}

void ThinkingDots::startCycle(QVariantAnimation& cycle) {
    const int duration = TimeScale::milliseconds(kCycleSeconds);
    // With time stopped there is no cycle to run: the dots rest at phase 0.
    if (duration <= 0) return;
    cycle.setStartValue(0.0);
    cycle.setEndValue(1.0);
    // Loops until stopped. The jump from 1 back to 0 does not show, because pulse() uses only the
    // fraction of the shifted phase.
    cycle.setLoopCount(-1);
    cycle.setDuration(duration);
    cycle.start();
}

void ThinkingDots::hideEvent(QHideEvent* event) {
    cycle_->stop();
    QWidget::hideEvent(event);
}

void ThinkingDots::paint(QPainter& painter, const QPointF& centre, double size, double gap, const QColor& color,
                         double phase) {
    // Dots numbered clockwise from the top left.
    const double half = (size + gap) / 2;
    // With size 8 and gap 4 the centres lie 6 from the middle on both axes, so dots at full scale
    // stand 4 apart.
    const std::array<QPointF, 4> centres{centre + QPointF(-half, -half), centre + QPointF(half, -half),
                                         centre + QPointF(half, half), centre + QPointF(-half, half)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // setOpacity replaces the painter's value, so the one it came with is multiplied in to keep a
    // caller's fade.
    const double baseOpacity = painter.opacity();
    for (int i = 0; i < 4; ++i) {
        const DotLook look = dotLook(i, phase);
        const double radius = size * look.scale / 2;
        painter.setOpacity(baseOpacity * look.opacity);
        painter.drawEllipse(centres.at(static_cast<size_t>(i)), radius, radius);
    }
    painter.restore();
}

void ThinkingDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), size_, gap_, dotColor(), phase_);
}
