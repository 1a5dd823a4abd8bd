#pragma once

#include "platform/screen/screen_capture_service.h"

#include <QString>

#include <vector>

// Which listed windows can be recorded, and in what order they are offered.
namespace RecordableWindows {

// A side must be longer than this many points.
constexpr double kSmallestSide = 120;

// The windows that are on screen, wider and taller than kSmallestSide, have a
// title and are not this process's (`ownProcessID`), sorted stably by
// applicationName (see lessByApplication).
std::vector<ShareableWindow> select(const std::vector<ShareableWindow>& windows, qint64 ownProcessID);

// Application names compared by the code points of their NFC forms: no
// locale, case counts ("Zebra" before "apple"), the empty name first.
bool lessByApplication(const QString& left, const QString& right);

}  // namespace RecordableWindows
