/*
 * Finds the panel's corner in one stateless pass: choose an anchor rectangle, find its screen,
 * then fit x and y to that screen's available area.
 */
#include "menubar/menu_bar_placement.h"

#include <algorithm>
#include <cmath>

namespace MenuBarPlacement {

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 6;

}  // namespace

std::optional<QPoint> origin(const std::optional<QRect>& item, QPoint pointer, QSize panel,
                             const std::vector<Screen>& screens, std::optional<Screen> primary) {
    // An empty rectangle counts as no item. The pointer becomes a 1 by 1 rectangle because a
    // zero-sized one would intersect no frame.
    const QRect anchor = item && !item->isEmpty() ? *item : QRect(pointer, QSize(1, 1));
    std::optional<Screen> screen;
    for (const Screen& candidate : screens) {
        if (candidate.frame.intersects(anchor)) {
            screen = candidate;
            break;
        }
    }
    if (!screen) screen = primary;
    if (!screen) return std::nullopt;

    const QRect& visible = screen->available;
    // QRect's right() is the last pixel; the arithmetic wants the edge.
    const double midX = anchor.x() + anchor.width() / 2.0;
    double x = midX - panel.width() * 0.5;
    x = std::max(x, double(visible.x() + kMargin));
    // A 268 px panel under a 24 px item at x 1800, with 0 to 1920 available, starts at 1678 and is
    // pulled back to 1644.
    x = std::min(x, double(visible.x() + visible.width() - panel.width() - kMargin));

    const int anchorBottom = anchor.y() + anchor.height();
    int y = anchorBottom + kGap;
    if (y + panel.height() > visible.y() + visible.height()) y = anchor.y() - kGap - panel.height();
    return QPoint(int(std::floor(x)), y);
}

}  // namespace MenuBarPlacement
