// Which screen, key, tray and stream backend each session gets: the
// environment and the toolkit's platform are read into one set of facts, and
// every choice and every loader follows those same facts, so no two of them
// disagree about the session.
#include "media/gstreamer/gst_screen_stream_source.h"
#include "platform/session/key_backend_choice.h"
#include "platform/session/screen_backend_choice.h"
#include "platform/session/session_facts.h"
#include "platform/session/tray_backend_choice.h"
#include "screen/portal_screen_stream_source.h"
#include "screen/screen_stream_loader.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <expected>
#include <initializer_list>
#include <utility>

namespace {

using Keys = std::expected<KeyBackend, KeyGrabError>;

// The table's name for the concrete class the loader returns, so that a row can state it as a
// plain value.
enum class StreamSource { x11Grab, portalStream };

// Starts from an empty environment, not the process's own, so a row sees just the variables it
// lists and gives the same result on whichever desktop the tests run.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    QProcessEnvironment made;
    for (const auto& [name, value] : variables) made.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return made;
}

// Tells the loader's choice from the dynamic type of what it made. Whatever is not the portal
// source must be the GStreamer one; a null pointer or another class records a failure here, and
// x11Grab is still returned because the function needs a value.
StreamSource madeStream(const SessionFacts& facts) {
    const auto source = loadScreenStreamSource(facts);
    if (dynamic_cast<const PortalScreenStreamSource*>(source.get())) return StreamSource::portalStream;
    EXPECT_NE(dynamic_cast<const GstScreenStreamSource*>(source.get()), nullptr);
    return StreamSource::x11Grab;
}

// Each row is read into facts once, and all the choices are made from that one value. In every row
// the stream follows the screen backend: portal gives portalStream, while x11 and none both give
// x11Grab.
TEST(SessionBackends, EachSessionGetsOneConsistentSetOfBackends) {
    struct Case {
        const char* name;
        QProcessEnvironment environment;
        const char* toolkit;   // the platform plugin's name
        uint shortcutsPortal;  // the GlobalShortcuts portal's version, where it is asked; 0: none answers
        ScreenBackend screen;
        Keys keys;
        TrayBackend tray;
        StreamSource stream;
        // True just where the X11 screen backend is forced in a Wayland session; a forced key
        // backend has no part in it.
        bool recordingSeesNothing;
    };
    using enum StreamSource;
    // The two ways to have no key backend: a Wayland session where no shortcuts portal answers,
    // and a session with no display server at all.
    const Keys needsX11 = std::unexpected(KeyGrabError::needsX11);
    const Keys noDisplay = std::unexpected(KeyGrabError::noConnection);
    // The Wayland rows show that any one sign is enough: the session type in either case, the
    // compositor's socket, or a toolkit name such as wayland-egl. With none of them, xcb means
    // X11, and offscreen or minimal means no display. The last rows force a backend: the value is
    // matched regardless of case and overrides the session, even for portal keys where the
    // portal's version is 0. Accepted words differ per variable: none is valid for the screen but
    // ignored for the keys.
    const Case cases[] = {
        {"X11 session", environment({{"XDG_SESSION_TYPE", "x11"}}), "xcb", 0, ScreenBackend::x11, KeyBackend::x11,
         TrayBackend::desktopTray, x11Grab, false},
        {"X11 session keeps its own grabs where a portal serves shortcuts", environment({{"XDG_SESSION_TYPE", "x11"}}),
         "xcb", 1, ScreenBackend::x11, KeyBackend::x11, TrayBackend::desktopTray, x11Grab, false},
        {"Wayland", environment({{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}), "wayland", 1,
         ScreenBackend::portal, KeyBackend::portal, TrayBackend::desktopTray, portalStream, false},
        {"Wayland in capitals", environment({{"XDG_SESSION_TYPE", "Wayland"}}), "xcb", 2, ScreenBackend::portal,
         KeyBackend::portal, TrayBackend::desktopTray, portalStream, false},
        {"Wayland through Xwayland", environment({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}), "xcb", 1,
         ScreenBackend::portal, KeyBackend::portal, TrayBackend::desktopTray, portalStream, false},
        {"Wayland without the shortcuts portal", environment({{"XDG_SESSION_TYPE", "wayland"}}), "wayland", 0,
         ScreenBackend::portal, needsX11, TrayBackend::desktopTray, portalStream, false},
        {"an X11 toolkit in a Wayland session", environment({{"XDG_SESSION_TYPE", "wayland"}}), "xcb", 0,
         ScreenBackend::portal, needsX11, TrayBackend::desktopTray, portalStream, false},
        {"a compositor's socket alone", environment({{"WAYLAND_DISPLAY", "wayland-1"}}), "xcb", 0,
         ScreenBackend::portal, needsX11, TrayBackend::desktopTray, portalStream, false},
        {"a Wayland toolkit alone", environment({}), "wayland-egl", 0, ScreenBackend::portal, needsX11,
         TrayBackend::desktopTray, portalStream, false},
        {"no display server", environment({}), "offscreen", 0, ScreenBackend::none, noDisplay, TrayBackend::none,
         x11Grab, false},
        {"a tty session", environment({{"XDG_SESSION_TYPE", "tty"}}), "minimal", 0, ScreenBackend::none, noDisplay,
         TrayBackend::none, x11Grab, false},
        // X11 grabs forced in a Wayland session see only Xwayland's windows:
        // a recording through them would hold no picture.
        {"forced x11 under Wayland",
         environment({{"XDG_SESSION_TYPE", "wayland"}, {"ORLUNE_SCREEN_BACKEND", "x11"}, {"ORLUNE_KEY_BACKEND", "x11"}}),
         "wayland", 1, ScreenBackend::x11, KeyBackend::x11, TrayBackend::desktopTray, x11Grab, true},
        {"forced x11 screen under Wayland keeps the shortcuts portal",
         environment({{"XDG_SESSION_TYPE", "wayland"}, {"ORLUNE_SCREEN_BACKEND", "x11"}}), "wayland", 1,
         ScreenBackend::x11, KeyBackend::portal, TrayBackend::desktopTray, x11Grab, true},
        {"forced portal in capitals on X11",
         environment({{"ORLUNE_SCREEN_BACKEND", "PORTAL"}, {"ORLUNE_KEY_BACKEND", "Portal"}}), "xcb", 0,
         ScreenBackend::portal, KeyBackend::portal, TrayBackend::desktopTray, portalStream, false},
        {"forced none on X11", environment({{"ORLUNE_SCREEN_BACKEND", "none"}}), "xcb", 0, ScreenBackend::none,
         KeyBackend::x11, TrayBackend::desktopTray, x11Grab, false},
        {"unknown values ignored",
         environment({{"ORLUNE_SCREEN_BACKEND", "wayland"}, {"ORLUNE_KEY_BACKEND", "none"}}), "xcb", 0,
         ScreenBackend::x11, KeyBackend::x11, TrayBackend::desktopTray, x11Grab, false},
    };
    for (const Case& c : cases) {
        // Names the row in each failure message below, including one raised inside madeStream.
        SCOPED_TRACE(c.name);
        const SessionFacts facts = SessionFacts::read(c.environment, QString::fromLatin1(c.toolkit));
        EXPECT_EQ(chooseScreenBackend(facts), c.screen);
        // The portal's version is passed beside the facts because it is not among them: reading
        // the environment and the toolkit's name cannot tell it.
        EXPECT_EQ(chooseKeyBackend({facts, c.shortcutsPortal}), c.keys);
        EXPECT_EQ(chooseTrayBackend(facts), c.tray);
        // This builds a real source through the loader, so it checks that the loader agrees with
        // the choices above and not merely that they agree with the table.
        EXPECT_EQ(madeStream(facts), c.stream);
        EXPECT_EQ(recordingSeesNothing(facts), c.recordingSeesNothing);
    }
}

// Equal addresses show that both calls return one shared object, not two equal readings. The
// comparison with a fresh reading holds only while nothing in the process changes the variables
// behind the facts after the first call to current(), so a test that sets them for the whole
// process would break it.
TEST(SessionBackends, TheProcessReadsItsFactsOnce) {
    const SessionFacts& first = SessionFacts::current();
    EXPECT_EQ(&SessionFacts::current(), &first);
    EXPECT_EQ(first, SessionFacts::read(QProcessEnvironment::systemEnvironment(), QGuiApplication::platformName()));
}

}  // namespace
