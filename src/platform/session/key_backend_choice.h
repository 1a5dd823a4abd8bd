#pragma once

#include "platform/keys/global_key_grabber.h"

#include <QDBusConnection>

#include <chrono>
#include <expected>

// How system-wide keys are taken: X11 grabs, or the desktop's shortcuts portal.
enum class KeyBackend { x11, portal };

// What the choice depends on, read from the process's environment.
struct KeySessionFacts {
    bool waylandSession = false;  // XDG_SESSION_TYPE=wayland, or the toolkit talks Wayland
    bool xcbPlatform = false;     // the toolkit talks to an X server
    uint shortcutsPortal = 0;     // the GlobalShortcuts portal's version; 0 where none answers

    // The portal is asked on `bus` only in a Wayland session: elsewhere the
    // answer would change nothing, and asking may start an activatable portal.
    // Any thread may ask; the call waits for the answer at most `portalLimit`.
    static KeySessionFacts current(const QDBusConnection& bus, std::chrono::milliseconds portalLimit);
};

// A Wayland session takes the portal where it serves GlobalShortcuts (version
// 1 on), else refuses (X grabs there see only other X clients); an X11 session
// takes X11; anything else has no display to take keys from.
std::expected<KeyBackend, KeyGrabError> chooseKeyBackend(const KeySessionFacts& facts);
