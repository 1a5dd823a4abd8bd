#pragma once

#include <QPainterPath>
#include <QRectF>

// The blades of the brand mark's camera iris, for a rectangle. openness 0 is
// closed (inner edges twisted 50° reaching in to 0.105 of the outer radius),
// 1 open (16° at 0.42); values between and slightly beyond, as a spring
// passes, are drawn too. Angles run from the x axis towards y (down).
struct IrisGeometry {
    QPointF centre;
    double outerRadius;
    double innerRadius;
    double twistDegrees;
    double stepDegrees;
};

IrisGeometry irisGeometry(const QRectF& rect, int bladeCount, double openness);

// One closed subpath per blade, 4° apart: the outer arc, then in to the
// twisted inner circle and back. Empty without blades.
QPainterPath irisPath(const QRectF& rect, int bladeCount, double openness);
