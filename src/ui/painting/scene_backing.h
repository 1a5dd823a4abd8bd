#pragma once

#include "platform/desktop/color_scheme.h"

#include <QColor>
#include <QRectF>

class QPainter;

// The backing of text drawn over the live picture. The glass over the picture
// takes its shade from the scene behind it (in the light scheme it is grey over
// a dark scene and white over a bright one), so text tuned to the glass reads
// only in some scenes. This backing lets so little of the scene through that
// ink chosen by `ink()` reads at Palette::kReadableContrast over a black and a
// white scene alike, and so over every scene between them.
namespace SceneBacking {

// The translucent fill itself.
QColor fill(ColorScheme scheme);
// The fill as it lies over the darkest and over the brightest scene.
QColor overDarkScene(ColorScheme scheme);
QColor overBrightScene(ColorScheme scheme);

// `wanted` (translucent or not) as it must be drawn to read on the backing,
// with `tint` (translucent, or transparent for none) laid on the backing first,
// over any scene: opaque, the wanted colour kept where it reads, else moved
// toward black or white just far enough.
QColor ink(const QColor& wanted, ColorScheme scheme, const QColor& tint = Qt::transparent);

// A capsule of the backing with the glass's hairline inside its edge.
void paintCapsule(QPainter& painter, const QRectF& rect, ColorScheme scheme);
// A rounded panel of the backing with the glass's hairline.
void paintPanel(QPainter& painter, const QRectF& rect, double radius, ColorScheme scheme);

}  // namespace SceneBacking
