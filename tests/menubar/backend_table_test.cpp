// From the session's facts to what is made for it: the screen capture
// backend, the key grabber, the tray item and the recording's stream source
// follow one reading of the session, so they never disagree about it.
#include "platform/session/key_backend_choice.h"
#include "platform/session/screen_backend_choice.h"
#include "platform/session/tray_backend_choice.h"
#include "screen/gst_screen_stream_source.h"
#include "screen/portal_screen_stream_source.h"
#include "screen/screen_stream_loader.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <optional>

namespace {

enum class StreamSource { x11Grab, portalStream };

// One session and what must come of it: the fields up to shortcutsPortal are the input, the rest
// the expected choices. The table fills rows by position, so a field added or moved here changes
// the meaning of every row.
struct Row {
    const char* name;
    const char* sessionType;  // XDG_SESSION_TYPE; empty: unset
    const char* toolkit;      // the toolkit's platform plugin
    // Value of ORLUNE_SCREEN_BACKEND; empty leaves it unset. The "PORTAL" row shows that upper
    // case is accepted.
    const char* forcedScreen;
    uint shortcutsPortal;  // the GlobalShortcuts portal's version; 0: none answers
    ScreenBackend screen;
    std::optional<KeyBackend> keys;  // nullopt: the grabber refuses
    TrayBackend tray;
    StreamSource stream;
    bool recordingSeesNothing;
};

// Starts from an empty environment instead of the process's own, so the session the tests run in
// has no influence on the facts.
SessionFacts factsOf(const Row& row) {
    QProcessEnvironment environment;
    // Looks at the first character: an empty string inserts nothing, which keeps the variable
    // unset instead of set to an empty value.
    if (*row.sessionType) environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(row.sessionType));
    if (*row.forcedScreen)
        environment.insert(QStringLiteral("ORLUNE_SCREEN_BACKEND"), QString::fromLatin1(row.forcedScreen));
    return SessionFacts::read(environment, QString::fromLatin1(row.toolkit));
}

// Loads the real source and tells its kind by its dynamic type. Whatever is not the portal's
// source must be the GStreamer one; a null pointer or a third type fails the expectation, although
// x11Grab is still returned.
StreamSource madeStream(const SessionFacts& facts) {
    const auto source = loadScreenStreamSource(facts);
    if (dynamic_cast<const PortalScreenStreamSource*>(source.get())) return StreamSource::portalStream;
    EXPECT_NE(dynamic_cast<const GstScreenStreamSource*>(source.get()), nullptr);
    return StreamSource::x11Grab;
}

TEST(BackendTable, EachSessionGetsOneConsistentSetOfBackends) {
    using enum ScreenBackend;
    // The session type outweighs the toolkit: "xcb" inside a Wayland session still gets the
    // portal. A forced screen backend moves the screen and the stream but leaves the keys alone,
    // and forcing X11 grabs on Wayland is the one row where a recording sees nothing.
    const Row rows[] = {
        {"X11 session", "x11", "xcb", "", 0, x11, KeyBackend::x11, TrayBackend::desktopTray, StreamSource::x11Grab,
         false},
        {"Wayland with the shortcuts portal", "wayland", "wayland", "", 1, portal, KeyBackend::portal,
         TrayBackend::desktopTray, StreamSource::portalStream, false},
        {"Wayland without the shortcuts portal", "wayland", "wayland", "", 0, portal, std::nullopt,
         TrayBackend::desktopTray, StreamSource::portalStream, false},
        {"X11 toolkit in a Wayland session", "wayland", "xcb", "", 0, portal, std::nullopt, TrayBackend::desktopTray,
         StreamSource::portalStream, false},
        {"Wayland forced to X11 grabs", "wayland", "wayland", "x11", 1, x11, KeyBackend::portal,
         TrayBackend::desktopTray, StreamSource::x11Grab, true},
        {"X11 forced to the portal", "x11", "xcb", "PORTAL", 0, portal, KeyBackend::x11, TrayBackend::desktopTray,
         StreamSource::portalStream, false},
        {"offscreen", "", "offscreen", "", 0, none, std::nullopt, TrayBackend::none, StreamSource::x11Grab, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read once per row and handed to every chooser, since their agreement on the same facts
        // is what is tested.
        const SessionFacts facts = factsOf(row);
        EXPECT_EQ(chooseScreenBackend(facts), row.screen);
        const auto keys = chooseKeyBackend(KeyChoiceFacts{facts, row.shortcutsPortal});
        EXPECT_EQ(keys.has_value(), row.keys.has_value());
        // Whether there is a backend was compared above; the values are compared only when both
        // exist, so a mismatch fails without reading an empty optional.
        if (keys && row.keys) {
            EXPECT_EQ(*keys, *row.keys);
        }
        EXPECT_EQ(chooseTrayBackend(facts), row.tray);
        EXPECT_EQ(madeStream(facts), row.stream);
        EXPECT_EQ(recordingSeesNothing(facts), row.recordingSeesNothing);
    }
}

}  // namespace
