#pragma once

#include <QString>

#include <optional>

// How the screen is reached: X11 grabs, the desktop portal, or not at all.
// The raw values are those of ORLUNE_SCREEN_BACKEND.
enum class ScreenBackend { x11, portal, none };
QString rawValue(ScreenBackend backend);
std::optional<ScreenBackend> screenBackendFromRaw(const QString& raw);

// What the choice depends on, read from the process's environment.
struct ScreenSessionFacts {
    QString forced;               // ORLUNE_SCREEN_BACKEND: "x11", "portal", "none" or empty
    bool waylandSession = false;  // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland
    bool xcbPlatform = false;     // the toolkit talks to an X server

    static ScreenSessionFacts current();
};

// A forced backend wins (an unknown value is ignored). A Wayland session
// takes the portal (X grabs there see only other X clients; the portal
// service itself reports a portal that does not answer); an X11 session
// takes X11; anything else none.
ScreenBackend chooseScreenBackend(const ScreenSessionFacts& facts);
