#pragma once

#include <QProcessEnvironment>
#include <QString>

// What the desktop session is, as this process sees it. Every choice of a
// system backend (the screen, system-wide keys, the tray) is made from the
// same facts, so they never disagree about the kind of session.
struct SessionFacts {
    // The window system the toolkit talks to, from its platform plugin.
    enum class Toolkit { x11, wayland, other };

    // XDG_SESSION_TYPE is "wayland" in any case, WAYLAND_DISPLAY is set, or
    // the toolkit talks Wayland: X clients there see only other X clients.
    bool waylandSession = false;
    Toolkit toolkit = Toolkit::other;
    QString forcedScreenBackend;  // ORLUNE_SCREEN_BACKEND as given; empty when unset
    QString forcedKeyBackend;     // ORLUNE_KEY_BACKEND as given; empty when unset

    // The facts of `environment` for a toolkit whose platform plugin is
    // `toolkitPlatform` ("xcb", "wayland-egl", "offscreen", …).
    static SessionFacts read(const QProcessEnvironment& environment, const QString& toolkitPlatform);

    // This process's facts, read at the first call, which must come after
    // the QGuiApplication is made: the environment and the toolkit do not
    // change while the application runs. Any thread.
    static const SessionFacts& current();

    friend bool operator==(const SessionFacts&, const SessionFacts&) = default;
};
