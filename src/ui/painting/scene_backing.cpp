/*
 * Paints a nearly opaque rounded backing and works out text colours that stay readable on it. Both
 * painters go through one shape routine, which fills with the scheme's translucent colour and then
 * strokes a hairline. The ink calculation flattens that same fill over black and over white, so
 * changing the fill or its alpha also changes the ink chosen.
 */
#include "ui/painting/scene_backing.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Opaque enough that the scene moves the backing's shade by a fifth at most.
constexpr float kLightAlpha = 0.86f;
constexpr float kDarkAlpha = 0.8f;

QColor flattened(const QColor& top, const QColor& bottom) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a), 1.0f);
}

void paintShape(QPainter& painter, const QRectF& rect, double radius, ColorScheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(GlassPainter::roundedPath(rect, radius), SceneBacking::fill(scheme));
    constexpr double kHairline = 0.5;
    // Moving the path in by half the pen width, 0.25, keeps the whole 0.5 stroke inside `rect`;
    // the corner radius shrinks by the same amount and stops at zero.
    const QRectF inner = rect.adjusted(kHairline / 2, kHairline / 2, -kHairline / 2, -kHairline / 2);
    painter.setPen(QPen(Palette::hairline().resolved(scheme), kHairline));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(GlassPainter::roundedPath(inner, std::max(radius - kHairline / 2, 0.0)));
    painter.restore();
}

}  // namespace

namespace SceneBacking {

QColor fill(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.1f, 0.1f, 0.11f, kDarkAlpha)
                                       : QColor::fromRgbF(0.98f, 0.98f, 0.98f, kLightAlpha);
}

// In the light scheme 0.98 at alpha 0.86 gives about 0.84 here and 0.98 over white.
QColor overDarkScene(ColorScheme scheme) { return flattened(fill(scheme), Qt::black); }

QColor overBrightScene(ColorScheme scheme) { return flattened(fill(scheme), Qt::white); }

QColor ink(const QColor& wanted, ColorScheme scheme, const QColor& tint) {
    const QColor dark = flattened(tint, overDarkScene(scheme));
    const QColor bright = flattened(tint, overBrightScene(scheme));
    // Dark text meets its least contrast over the dark scene, light text over
    // the bright one; made readable there, it reads on the other too, lying
    // further from it.
    const QColor worst = scheme == ColorScheme::dark ? bright : dark;
    QColor readable = Palette::readableText(wanted, worst);
    // `readable` is already opaque, so a second pass only moves it further when the other extreme
    // still falls short.
    if (Palette::contrastRatio(readable, scheme == ColorScheme::dark ? dark : bright) < Palette::kReadableContrast)
        readable = Palette::readableText(readable, scheme == ColorScheme::dark ? dark : bright);
    return readable;
}

void paintCapsule(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
    paintShape(painter, rect, std::min(rect.width(), rect.height()) / 2, scheme);
}

void paintPanel(QPainter& painter, const QRectF& rect, double radius, ColorScheme scheme) {
    paintShape(painter, rect, radius, scheme);
}

}  // namespace SceneBacking
