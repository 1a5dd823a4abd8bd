#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the menus and the root view ask of the capture coordinator: the
// shutter, cancelling a countdown, and where the last capture went.
struct ShutterActions {
    std::function<void()> trigger;
    std::function<void()> cancelCountdown;
    // The file of the last capture of this run; none before the first.
    std::function<std::optional<QString>()> lastCapturePath;
};
