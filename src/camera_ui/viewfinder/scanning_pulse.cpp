/*
 * Draws three rings that grow and fade around a turning iris. Showing the widget starts a clock
 * and, unless time is held still, a repaint timer. Each paint reads the clock once and derives the
 * whole picture from that time, so a late tick skips ahead instead of slowing the motion.
 */
#include "camera_ui/viewfinder/scanning_pulse.h"

#include "core/time_scale.h"
#include "ui/painting/iris_path.h"
#include "ui/painting/palette.h"
#include "ui/timing.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kRingSide = 54;
constexpr double kRingPeriod = 2.1;
// A third of kRingPeriod, which spaces the three rings evenly: at 1.75 s they are 5/6, 1/2 and 1/6
// through their cycles.
constexpr double kRingStagger = 0.7;
constexpr double kSmall = 0.7;
constexpr double kLarge = 2.4;
constexpr double kVisible = 0.8;
constexpr double kTurnSeconds = 8;
constexpr double kIrisSide = 30;

}  // namespace

ScanningPulse::ScanningPulse(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

ScanningPulse::Ring ScanningPulse::ring(int index, double seconds) {
    const double local = seconds - index * kRingStagger;
    // A ring whose turn has not come waits at its starting size.
    if (local < 0) return {kSmall, kVisible};
    static const Timing easeOut = Timing::bezier(QPointF(0, 0), QPointF(0.58, 1), kRingPeriod);
    const double eased = easeOut.valueAt(std::fmod(local, kRingPeriod) / kRingPeriod);
    return {kSmall + (kLarge - kSmall) * eased, kVisible * (1 - eased)};
}

double ScanningPulse::irisDegrees(double seconds) {
    return 360.0 * std::fmod(std::max(0.0, seconds), kTurnSeconds) / kTurnSeconds;
}

double ScanningPulse::seconds() const {
    const double factor = TimeScale::factor();
    if (!clock_.isValid() || factor <= 0) return 0;
    // A factor of 2 halves the speed: 3 s on the clock count as 1.5 s.
    return clock_.elapsed() / 1000.0 / factor;
}

void ScanningPulse::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    clock_.start();
    // A time scale of 0 holds every animation still: nothing to redraw.
    if (TimeScale::factor() > 0) frame_.start();
}

void ScanningPulse::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frame_.stop();
    // An invalid clock makes seconds() return 0 until the next show restarts it.
    clock_.invalidate();
}

void ScanningPulse::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double t = seconds();
    QColor accent = Palette::accent();
    for (int index = 0; index < 3; ++index) {
        const Ring state = ring(index, t);
        QColor stroke = accent;
        stroke.setAlphaF(static_cast<float>(0.5 * state.opacity));
        painter.setPen(QPen(stroke, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Runs from 18.9 to 64.8, just within half of kSide; a larger kLarge would be clipped.
        const double radius = kRingSide / 2 * state.scale;
        painter.drawEllipse(centre, radius, radius);
    }
    painter.save();
    // Moving the origin first makes the iris turn about its own middle.
    painter.translate(centre);
    painter.rotate(irisDegrees(t));
    painter.setPen(QPen(accent, 1.2));
    painter.setBrush(Qt::NoBrush);
    const QRectF iris(-kIrisSide / 2, -kIrisSide / 2, kIrisSide, kIrisSide);
    painter.drawEllipse(iris);
    painter.drawPath(irisPath(iris, 6, 0.6));
    painter.restore();
}
