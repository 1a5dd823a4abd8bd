#pragma once

#include <QColor>
#include <QLineF>

class QPainter;
class QPainterPath;

// How the composition aids draw their thin lines over the live picture so
// that they show on any picture at any pixel ratio: at least one device pixel
// wide (a half-pixel line on a 1x screen blurs into two faint columns), on the
// pixel centres, over a faint dark shade one device pixel wider on each side,
// so a light line still reads over a light picture.
namespace ViewfinderHairline {

// The shade under the line: black at this opacity.
inline constexpr double kShadeOpacity = 0.22;

// The line moved to the nearest device pixel centres across its run (a
// horizontal line vertically, a vertical one horizontally).
QLineF onPixelCentres(const QLineF& line, double devicePixelRatio);

// The line's width in logical pixels: `width`, but never under one device pixel.
double lineWidth(double width, double devicePixelRatio);

void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width, double devicePixelRatio);

}  // namespace ViewfinderHairline
