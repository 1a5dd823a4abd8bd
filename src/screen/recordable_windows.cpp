/*
 * Drops windows that fail any check, then sorts the rest by application name, compared by code
 * point.
 */
#include "screen/recordable_windows.h"

#include <algorithm>

namespace RecordableWindows {

bool lessByApplication(const QString& left, const QString& right) {
    // UTF-16 units would put characters beyond the basic plane before some
    // within it; whole code points keep the true order.
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    // Case counts: "Zed" (Z is 90) sorts before "apple" (a is 97).
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::vector<ShareableWindow> select(const std::vector<ShareableWindow>& windows, qint64 ownProcessID) {
    std::vector<ShareableWindow> kept;
    for (const ShareableWindow& window : windows) {
        if (!window.onScreen) continue;
        // A side of exactly kSmallestSide is dropped too.
        if (!(window.frame.width() > kSmallestSide) || !(window.frame.height() > kSmallestSide)) continue;
        // A window with no known process is kept.
        if (window.processID && *window.processID == ownProcessID) continue;
        if (window.title.isEmpty()) continue;
        kept.push_back(window);
    }
    // Stable, so windows with equal application names stay in the order they were listed.
    std::stable_sort(kept.begin(), kept.end(), [](const ShareableWindow& a, const ShareableWindow& b) {
        return lessByApplication(a.applicationName, b.applicationName);
    });
    return kept;
}

}  // namespace RecordableWindows
