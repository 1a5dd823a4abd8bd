// Which screen, key and tray backend each session gets: the environment and
// the toolkit's platform are read into one set of facts, and every choice is
// made from those same facts.
#include "platform/session/key_backend_choice.h"
#include "platform/session/screen_backend_choice.h"
#include "platform/session/session_facts.h"
#include "platform/session/tray_backend_choice.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <expected>
#include <initializer_list>
#include <utility>

namespace {

using Keys = std::expected<KeyBackend, KeyGrabError>;

// Built from the given pairs alone, so the variables of the session that runs the tests cannot
// sway a case.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    QProcessEnvironment made;
    for (const auto& [name, value] : variables) made.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return made;
}

TEST(SessionBackends, EachSessionGetsItsScreenKeysAndTray) {
    struct Case {
        const char* name;
        QProcessEnvironment environment;
        const char* toolkit;  // the platform plugin's name
        // Zero stands for no shortcuts portal; the cases use 1 and 2 to show that any other number
        // counts as one.
        uint shortcutsPortal;  // what the portal would say, where it is asked
        ScreenBackend screen;
        Keys keys;
        TrayBackend tray;
    };
    // The two errors tell apart a Wayland session whose portal lacks shortcuts from a process with
    // no display server at all.
    const Keys needsX11 = std::unexpected(KeyGrabError::needsX11);
    const Keys noDisplay = std::unexpected(KeyGrabError::noConnection);
    // Any one sign of Wayland is enough for the portal: the session type in any case of letters, a
    // compositor's socket, or the toolkit's platform. It outweighs the xcb toolkit, which also
    // runs under Xwayland. The two ORLUNE variables override screen and keys separately and leave
    // the tray alone, so a screen forced to none on X11 keeps its X11 keys and its tray. A forced
    // key portal is taken even where the portal reports 0. A value that its variable does not
    // know, such as none for the keys, falls back to the session's own choice.
    const Case cases[] = {
        {"X11 session", environment({{"XDG_SESSION_TYPE", "x11"}}), "xcb", 0, ScreenBackend::x11, KeyBackend::x11,
         TrayBackend::desktopTray},
        {"X11 session keeps its own grabs where a portal serves shortcuts", environment({{"XDG_SESSION_TYPE", "x11"}}),
         "xcb", 1, ScreenBackend::x11, KeyBackend::x11, TrayBackend::desktopTray},
        {"Wayland", environment({{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}), "wayland", 1,
         ScreenBackend::portal, KeyBackend::portal, TrayBackend::desktopTray},
        {"Wayland in capitals", environment({{"XDG_SESSION_TYPE", "Wayland"}}), "xcb", 2, ScreenBackend::portal,
         KeyBackend::portal, TrayBackend::desktopTray},
        {"Wayland through Xwayland", environment({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}), "xcb", 1,
         ScreenBackend::portal, KeyBackend::portal, TrayBackend::desktopTray},
        {"Wayland without the shortcuts portal", environment({{"XDG_SESSION_TYPE", "wayland"}}), "xcb", 0,
         ScreenBackend::portal, needsX11, TrayBackend::desktopTray},
        {"a compositor's socket alone", environment({{"WAYLAND_DISPLAY", "wayland-1"}}), "xcb", 0,
         ScreenBackend::portal, needsX11, TrayBackend::desktopTray},
        {"a Wayland toolkit alone", environment({}), "wayland-egl", 0, ScreenBackend::portal, needsX11,
         TrayBackend::desktopTray},
        {"no display server", environment({}), "offscreen", 0, ScreenBackend::none, noDisplay, TrayBackend::none},
        {"a tty session", environment({{"XDG_SESSION_TYPE", "tty"}}), "minimal", 0, ScreenBackend::none, noDisplay,
         TrayBackend::none},
        {"forced x11 under Wayland",
         environment({{"XDG_SESSION_TYPE", "wayland"}, {"ORLUNE_SCREEN_BACKEND", "x11"}, {"ORLUNE_KEY_BACKEND", "x11"}}),
         "wayland", 1, ScreenBackend::x11, KeyBackend::x11, TrayBackend::desktopTray},
        {"forced portal in capitals on X11",
         environment({{"ORLUNE_SCREEN_BACKEND", "PORTAL"}, {"ORLUNE_KEY_BACKEND", "Portal"}}), "xcb", 0,
         ScreenBackend::portal, KeyBackend::portal, TrayBackend::desktopTray},
        {"forced none on X11", environment({{"ORLUNE_SCREEN_BACKEND", "none"}}), "xcb", 0, ScreenBackend::none,
         KeyBackend::x11, TrayBackend::desktopTray},
        {"unknown values ignored",
         environment({{"ORLUNE_SCREEN_BACKEND", "wayland"}, {"ORLUNE_KEY_BACKEND", "none"}}), "xcb", 0,
         ScreenBackend::x11, KeyBackend::x11, TrayBackend::desktopTray},
    };
    for (const Case& c : cases) {
        // The expectations below carry no message, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        // The facts are read once per case and handed to all three choices, so screen, keys and
        // tray cannot disagree about the session.
        const SessionFacts facts = SessionFacts::read(c.environment, QString::fromLatin1(c.toolkit));
        EXPECT_EQ(chooseScreenBackend(facts), c.screen);
        EXPECT_EQ(chooseKeyBackend({facts, c.shortcutsPortal}), c.keys);
        EXPECT_EQ(chooseTrayBackend(facts), c.tray);
    }
}

TEST(SessionBackends, TheProcessReadsItsFactsOnce) {
    const SessionFacts& first = SessionFacts::current();
    // Comparing addresses shows that both calls return the same object, not merely equal ones.
    EXPECT_EQ(&SessionFacts::current(), &first);
    // The stored facts must match a new reading, which holds as long as nothing changes the
    // environment or the platform after the first call.
    EXPECT_EQ(first, SessionFacts::read(QProcessEnvironment::systemEnvironment(), QGuiApplication::platformName()));
}

}  // namespace
