#pragma once

#include "platform/screen/screen_capture_service.h"

#include <QRect>
#include <QRegion>

#include <vector>

// Where a shot shows our own windows. Their text is ours already: reading it
// would only find the application's own words, and costs more than the rest
// of a page beside it.
namespace OwnWindows {

// The part of `shot` (a rectangle of desktop pixels) where a window of
// process `ownProcessID` is seen, in the shot's own pixels (its top-left
// corner is 0, 0). `frontToBack`: the listed windows, front first; a window
// in front of ours hides what lies under it, and a window not on screen
// hides nothing.
QRegion seenIn(const std::vector<ShareableWindow>& frontToBack, qint64 ownProcessID, const QRect& shot);

}  // namespace OwnWindows
