#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// Drawing shared by the screenshot panels.
namespace ShotPainting {

// The system font at a size in points, as the panels give sizes.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);

// A symbol glyph in one colour, centred in a circle of `fill`.
void circleButton(QPainter& painter, const QRectF& rect, const QString& symbol, double glyphPoints,
                  const QColor& glyph, const QColor& fill);

// A capsule of `fill` with the title centred on it.
void capsuleButton(QPainter& painter, const QRectF& rect, const QString& title, const QFont& font,
                   const QColor& text, const QColor& fill);

// The picture scaled to fill `size` (device pixels) with its aspect kept and
// the overflow cropped.
QImage filled(const QImage& picture, QSize size);

// The picture blurred with a radius in device pixels; the edges are
// extended, so the blur has no transparent rim.
QImage blurred(const QImage& picture, double radius);

}  // namespace ShotPainting
