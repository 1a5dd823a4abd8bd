#pragma once

#include "platform/session/session_facts.h"

// Who places the application's windows. Under X11 the application does and
// knows where each one is; a Wayland compositor places them itself and never
// says where. The application reads it from the session once and hands it to
// the windows that would otherwise place themselves.
enum class WindowSession { x11, wayland };

inline WindowSession windowSessionOf(SessionFacts::Toolkit toolkit) {
    return toolkit == SessionFacts::Toolkit::wayland ? WindowSession::wayland : WindowSession::x11;
}
