#pragma once

#include "platform/desktop/color_scheme.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The glass surfaces as drawn on a desktop without a live glass effect: a
// translucent "ultra-thin material" fill with a hairline drawn inside the
// shape's edge.
namespace GlassPainter {

// The translucent fill standing in for the ultra-thin blur material.
QColor materialColor(ColorScheme scheme);

QPainterPath capsulePath(const QRectF& rect);
QPainterPath roundedPath(const QRectF& rect, double radius);

// GlassCapsule: a capsule with a 0.5-point hairline.
void paintCapsule(QPainter& painter, const QRectF& rect, ColorScheme scheme);
// GlassPanel: a rounded rectangle with a 0.5-point hairline.
void paintPanel(QPainter& painter, const QRectF& rect, double radius, ColorScheme scheme);
// NavGlass without its shadow: radius 32, a 0.8-point hairline.
void paintNav(QPainter& painter, const QRectF& rect, ColorScheme scheme);

inline constexpr double kNavRadius = 32;

}  // namespace GlassPainter
