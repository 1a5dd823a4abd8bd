/*
 * Animates one card from the middle of its area to a point below the lower-left corner. The first
 * show starts a single run of the animated value from 0 to 1, and each change of that value asks
 * for a repaint. Painting keeps no state of its own: it passes the current value to pose() and
 * draws the card from the result, so a picture may arrive before, during or after the flight.
 */
#include "camera_ui/viewfinder/capture_flight.h"

#include "core/cover_placement.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/soft_shadow.h"

#include <QPainter>

namespace {

constexpr double kRadiusCentred = 14;
constexpr double kRadiusLanded = 9;
constexpr double kScaleLanded = 0.3;
constexpr double kLandedX = 48;
constexpr double kLandedBelow = 40;
constexpr double kBorderOpacity = 0.35;
constexpr double kShadowOpacity = 0.5;
constexpr double kShadowBlur = 14;
constexpr double kShadowDrop = 6;

double lerp(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

// Blends linearly between the two ends; the easing is already in `landed`. In an 800 by 600 space,
// 0.5 gives centre (224, 470), scale 0.65, opacity 0.5 and radius 11.5.
CaptureFlight::Pose CaptureFlight::pose(QSizeF space, double landed) {
    const QPointF start(space.width() / 2, space.height() / 2);
    const QPointF end(kLandedX, space.height() + kLandedBelow);
    return Pose{
        .centre = start + (end - start) * landed,
        .scale = lerp(1.0, kScaleLanded, landed),
        .opacity = lerp(1.0, 0.0, landed),
        .cornerRadius = lerp(kRadiusCentred, kRadiusLanded, landed),
    };
}

CaptureFlight::CaptureFlight(QUrl url, bool isVideo, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), isVideo_(isVideo), flight_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(flight_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

double CaptureFlight::progress() const { return flight_->value(); }

void CaptureFlight::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void CaptureFlight::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set as the flight starts, so isLanded() is already true while the card is moving; progress()
    // tells how far it has come.
    if (landed_) return;  // one flight per card; it never returns to the centre
    landed_ = true;
    flight_->animateTo(1.0, Timing::bezier(QPointF(0.3, 0.0), QPointF(0.2, 1.0), kFlightSeconds));
}

void CaptureFlight::paintEvent(QPaintEvent*) {
    const Pose now = pose(QSizeF(size()), flight_->value());
    if (now.opacity <= 0) return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(now.opacity);
    painter.translate(now.centre);
    painter.scale(now.scale, now.scale);

    // The card is centred on the origin, so the scale above shrinks it about its own middle, and
    // its shadow, corners and border shrink with it.
    const QRectF card(-kCardSize.width() / 2, -kCardSize.height() / 2, kCardSize.width(), kCardSize.height());
    const QPainterPath shape = GlassPainter::roundedPath(card, now.cornerRadius);
    SoftShadow(shape, QColor::fromRgbF(0, 0, 0, kShadowOpacity), kShadowBlur, QPointF(0, kShadowDrop)).paint(painter);

    painter.save();
    // The cover rectangle can stick out of the card, so the rounded shape clips it; restore()
    // lifts the clip before the border is drawn.
    painter.setClipPath(shape);
    if (picture_.isNull()) {
        painter.fillRect(card, Palette::sheet().in(this));
        painter.fillRect(card, Palette::recess().in(this));
    } else {
        painter.drawImage(coverRect(picture_.size(), card), picture_);
    }
    painter.restore();

    // The border lies on the inside of the card's edge.
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, kBorderOpacity), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(GlassPainter::roundedPath(card.adjusted(0.5, 0.5, -0.5, -0.5), now.cornerRadius - 0.5));
}
