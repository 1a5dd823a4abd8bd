#pragma once

#include "platform/session/session_facts.h"

// Who places the application's windows. Under X11 the application does and
// knows where each one is; a Wayland compositor places them itself and never
// says where. The application reads it from the session once and hands it to
// the windows that would otherwise place themselves. X11 unless told: a value
// of its own (not a bare enum), so that a Hooks struct holding one starts
// from a known value however it is made.
struct WindowSession {
    enum class Kind { x11, wayland };
    Kind kind = Kind::x11;

    static const WindowSession x11;
    static const WindowSession wayland;

    bool isWayland() const { return kind == Kind::wayland; }
    friend bool operator==(WindowSession, WindowSession) = default;
};

inline constexpr WindowSession WindowSession::x11{WindowSession::Kind::x11};
inline constexpr WindowSession WindowSession::wayland{WindowSession::Kind::wayland};

inline WindowSession windowSessionOf(SessionFacts::Toolkit toolkit) {
    return toolkit == SessionFacts::Toolkit::wayland ? WindowSession::wayland : WindowSession::x11;
}
