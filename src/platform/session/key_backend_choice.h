#pragma once

#include "platform/keys/global_key_grabber.h"
#include "platform/session/session_facts.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

// How system-wide keys are taken: X11 grabs, or the desktop's shortcuts
// portal. The raw values are those of ORLUNE_KEY_BACKEND.
enum class KeyBackend { x11, portal };
QString rawValue(KeyBackend backend);
std::optional<KeyBackend> keyBackendFromRaw(const QString& raw);

// What the choice depends on: the session, and the shortcuts portal's
// version where the session's choice turns on it.
struct KeyChoiceFacts {
    SessionFacts session;
    uint shortcutsPortal = 0;  // the GlobalShortcuts portal's version; 0 where none answers or none was asked

    // The portal is asked on `bus` only in a Wayland session that forces no
    // backend: elsewhere the answer would change nothing, and asking may
    // start an activatable portal. Any thread may ask; the call waits for
    // the answer at most `portalLimit`.
    static KeyChoiceFacts ask(const SessionFacts& session, const QDBusConnection& bus,
                              std::chrono::milliseconds portalLimit);
};

// A forced backend wins (an unknown value is ignored, any case is taken). A
// Wayland session takes the portal where it serves GlobalShortcuts (version
// 1 on), else refuses (X grabs there see only other X clients); an X11
// toolkit takes X11; anything else has no display to take keys from.
std::expected<KeyBackend, KeyGrabError> chooseKeyBackend(const KeyChoiceFacts& facts);
