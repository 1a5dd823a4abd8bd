/*
 * Draws an iris inside a ring and springs it open once, shortly after the widget is first shown.
 * showEvent() schedules open(), which animates the openness from 0 to 1; a change of that value or
 * of the accent asks for a repaint, and paintEvent() builds the blades afresh from the current
 * openness. sizeHint() and paintEvent() both use shadowRoom(), so the height added for a cast
 * shadow does not shift the mark.
 */
#include "ui/painting/orlune_mark.h"

#include "core/time_scale.h"
#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/iris_path.h"
#include "ui/painting/palette.h"
#include "ui/painting/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRingOpacity = 0.28;
constexpr double kRingWidth = 1.5;
constexpr double kIrisFraction = 0.86;
constexpr double kGlowOpacity = 0.35;
constexpr double kGlowRadius = 14;
constexpr double kOpenDelaySeconds = 0.15;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

OrluneMark::OrluneMark(double size, QWidget* parent)
    : QWidget(parent), size_(size), openness_(new AnimatedValue(0.0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(openness_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

double OrluneMark::openness() const { return openness_->value(); }

void OrluneMark::setCastShadow(const CastShadow& shadow) {
    shadow_ = shadow;
    // The size hint depends on the shadow, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int OrluneMark::shadowRoom() const {
    if (!shadow_) return 0;
    // Only what reaches below the glow's own 14 points counts: a blur of 20 dropped by 10 needs 20
    // + 10 - 14 = 16 more, and a small shadow needs none.
    return static_cast<int>(std::ceil(std::max(0.0, shadow_->blurRadius + shadow_->offset.y() - kGlowRadius)));
}

QSize OrluneMark::sizeHint() const {
    // Room for the glow around the mark, and for the shadow below it.
    const int side = static_cast<int>(std::ceil(size_ + 2 * kGlowRadius));
    return {side, side + shadowRoom()};
}

void OrluneMark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the widget again after a hide must not schedule the opening a second time.
    if (scheduled_) return;
    scheduled_ = true;
    const int delay = TimeScale::milliseconds(kOpenDelaySeconds);
    // A delay scaled down to nothing opens at once, without a turn of the event loop. Otherwise
    // the timer is bound to this widget, so the call is dropped if the widget is destroyed first.
    if (delay <= 0) open();
    else QTimer::singleShot(delay, this, &OrluneMark::open);
}

void OrluneMark::open() {
    open_ = true;
    openness_->animateTo(1.0, Timing::spring(1.1, 0.72));
}

void OrluneMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent();
    // The shadow's room lies at the bottom only, so it is left out before the mark is centred in
    // the rest.
    const QPointF centre = QRectF(0, 0, width(), height() - shadowRoom()).center();
    const QRectF frame(centre.x() - size_ / 2, centre.y() - size_ / 2, size_, size_);
    // A mark of 100 has an iris 86 wide, which leaves 7 between the blades' outer arcs and the
    // ring's circle.
    const double irisSide = size_ * kIrisFraction;
    const QRectF irisFrame(centre.x() - irisSide / 2, centre.y() - irisSide / 2, irisSide, irisSide);
    QPainterPath iris = irisPath(irisFrame, kBladeCount, openness_->value());
    // Where blades overlap, the default odd-even rule would leave holes; the winding rule fills
    // them.
    iris.setFillRule(Qt::WindingFill);
    // The shadow falls from the blades, the mark's one solid part.
    if (shadow_) SoftShadow(iris, shadow_->color, shadow_->blurRadius, shadow_->offset).paint(painter);

    // The ring, its stroke straddling the circle's edge.
    painter.setPen(QPen(withAlpha(accent, kRingOpacity), kRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(frame);

    // The glow goes over the ring but under the blades, whose solid fill must come last to keep
    // its full colour.
    SoftShadow(iris, withAlpha(accent, kGlowOpacity), kGlowRadius, QPointF(0, 0)).paint(painter);
    painter.fillPath(iris, accent);
}
