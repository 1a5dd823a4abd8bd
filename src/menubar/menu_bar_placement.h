#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// Where the tray panel opens, in Qt's desktop coordinates (y grows downward).
namespace MenuBarPlacement {

struct Screen {
    QRect frame;
    QRect available;  // the frame less panels and docks
};

// The panel's top-left corner: centred under the item, kept 8 px inside the
// visible frame (the right-hand bound last, so that a panel too wide for the
// screen lies against its right margin), 6 px below the item, or 6 px above
// it when it would pass the visible bottom. Without the item's geometry the
// pointer stands for it. The screen is the first whose frame meets the item,
// else `primary`; nothing when there is no screen at all.
std::optional<QPoint> origin(const std::optional<QRect>& item, QPoint pointer, QSize panel,
                             const std::vector<Screen>& screens, std::optional<Screen> primary);

}  // namespace MenuBarPlacement
