/*
 * Strokes a path twice, shade first and colour over it, with sizes worked out in device pixels and
 * turned back to logical ones. stroke does not move the path, so any alignment with onPixelCentres
 * has to come before it.
 */
#include "camera_ui/viewfinder/viewfinder_hairline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// The centre of the device pixel a logical coordinate falls in.
double pixelCentre(double at, double ratio) { return (std::floor(at * ratio) + 0.5) / ratio; }

}  // namespace

namespace ViewfinderHairline {

// At ratio 2, a vertical line at x = 10.3 moves to (floor(20.6) + 0.5) / 2 = 10.25. A slanted line
// comes back unchanged.
QLineF onPixelCentres(const QLineF& line, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QLineF placed = line;
    if (line.dx() == 0) {
        const double x = pixelCentre(line.x1(), ratio);
        placed.setLine(x, line.y1(), x, line.y2());
    } else if (line.dy() == 0) {
        const double y = pixelCentre(line.y1(), ratio);
        placed.setLine(line.x1(), y, line.x2(), y);
    }
    return placed;
}

double lineWidth(double width, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::max(width, 1.0 / ratio);
}

void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double line = lineWidth(width, ratio);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Width 0.5 at ratio 1 gives a line of 1 over a shade of 3. Flat caps keep the shade from
    // jutting past the ends.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, kShadeOpacity), line + 2.0 / ratio, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(path);
    painter.setPen(QPen(colour, line, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(path);
    painter.restore();
}

}  // namespace ViewfinderHairline
