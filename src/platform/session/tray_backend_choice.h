#pragma once

#include "platform/session/session_facts.h"

// Where the application's tray item goes: the desktop's tray, which the
// toolkit reaches on X11 and Wayland, or nowhere (offscreen, a bare
// framebuffer).
enum class TrayBackend { desktopTray, none };

TrayBackend chooseTrayBackend(const SessionFacts& facts);
