/*
 * Works out the rule-of-thirds lines from a size alone, with the area's corner at 0,0, and strings
 * them into one strokable path.
 */
#include "ui/painting/thirds_grid.h"

namespace ThirdsGrid {

std::array<QLineF, 4> lines(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    return {QLineF(w / 3, 0, w / 3, h), QLineF(0, h / 3, w, h / 3), QLineF(2 * w / 3, 0, 2 * w / 3, h),
            QLineF(0, 2 * h / 3, w, 2 * h / 3)};
}

QPainterPath path(const QSizeF& size, const std::function<QLineF(const QLineF&)>& place) {
    QPainterPath path;
    for (const QLineF& line : lines(size)) {
        const QLineF placed = place ? place(line) : line;
        // Each line starts its own subpath, so no stroke joins it to the next.
        path.moveTo(placed.p1());
        path.lineTo(placed.p2());
    }
    return path;
}

}  // namespace ThirdsGrid
