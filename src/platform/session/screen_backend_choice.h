#pragma once

#include "platform/session/session_facts.h"

#include <QString>

#include <optional>

// How the screen is reached: X11 grabs, the desktop portal, or not at all.
// The raw values are those of ORLUNE_SCREEN_BACKEND.
enum class ScreenBackend { x11, portal, none };
QString rawValue(ScreenBackend backend);
std::optional<ScreenBackend> screenBackendFromRaw(const QString& raw);

// A forced backend wins (an unknown value is ignored, any case is taken). A
// Wayland session takes the portal (X grabs there see only other X clients;
// the portal service itself reports a portal that does not answer); an X11
// toolkit takes X11; anything else none.
ScreenBackend chooseScreenBackend(const SessionFacts& facts);
