/*
 * Walks the windows once from front to back, gathering what is covered so far.
 */
#include "screen/own_windows.h"

namespace OwnWindows {

QRegion seenIn(const std::vector<ShareableWindow>& frontToBack, qint64 ownProcessID, const QRect& shot) {
    QRegion hidden;
    QRegion seen;
    for (const ShareableWindow& window : frontToBack) {
        if (!window.onScreen || window.pixels.isEmpty()) continue;
        // Subtracted before this window is added to `hidden`, or it would hide itself.
        if (window.processID && *window.processID == ownProcessID) seen += QRegion(window.pixels).subtracted(hidden);
        hidden += window.pixels;
    }
    return seen.intersected(shot).translated(-shot.topLeft());
}

}  // namespace OwnWindows
