#pragma once

#include "platform/keys/global_key_grabber.h"
#include "platform/session/key_backend_choice.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>

// How long the choice waits for the desktop's shortcuts portal to say its version.
inline constexpr std::chrono::milliseconds kShortcutsPortalLimit{3000};

// The grabber chooseKeyBackend() picks from `facts` (KeyChoiceFacts::ask,
// which any thread may call, so that the portal's answer can be awaited
// elsewhere than on the main thread): X11 grabs, the desktop portal's on
// `bus`, or one that refuses every request with the reason (a Wayland session
// without the portal, or no display at all).
std::unique_ptr<GlobalKeyGrabber> loadKeyGrabber(const KeyChoiceFacts& facts,
                                                 const QDBusConnection& bus = QDBusConnection::sessionBus());
