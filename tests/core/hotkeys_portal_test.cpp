// The system-wide shortcuts through the desktop's GlobalShortcuts portal, a
// fake one on a bus of the test's own: the desktop's press of a shortcut runs
// its action, and its refusal or ending of the binding marks every shortcut.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "platform/portal/portal_key_grabber.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = Hotkeys::Action;

// The order of the members matters: the portal and the grabber are built from the bus, and the
// shortcuts from the preferences and the grabber. Destruction runs the other way, so the bus
// outlives what talks over it.
class HotkeysPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here returns from SetUp and keeps the test body from running, so a machine
        // without dbus-daemon reports a skip and not a failure.
        if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        ASSERT_TRUE(portal.registered());
        answer(FakePortal::Answer::success);
        QObject::connect(&hotkeys, &Hotkeys::triggered, [this](Action action) { ran.push_back(action); });
    }

    // Replaces the whole script, so it can be called again between bindings. Only captureBar is
    // assigned a trigger; the other actions show what happens when the desktop names none.
    void answer(FakePortal::Answer answer) {
        FakePortal::Script script;
        script.shortcutsVersion = 1;
        script.answer = answer;
        script.assignedTriggers = {{QStringLiteral("captureBar"), QStringLiteral("Super+B")}};
        portal.setScript(script);
    }

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    PrivateSessionBus bus;
    FakePortal portal{bus.address()};
    PortalKeyGrabber grabber{bus.connect(QStringLiteral("hotkeys-portal-client"))};
    Hotkeys hotkeys{preferences, grabber};
    std::vector<Action> ran;
};

TEST_F(HotkeysPortalTest, EveryActionIsBoundAndTheDesktopsPressRunsIt) {
    hotkeys.setEnabled(true);
    // The answer arrives over the bus after setEnabled has returned, so the event loop must spin
    // before anything is checked.
    ASSERT_TRUE(spinUntil([&] { return !hotkeys.desktopTriggers().empty(); }));
    EXPECT_FALSE(hotkeys.failure());
    EXPECT_EQ(portal.boundShortcuts().size(), qsizetype(Hotkeys::kAllActions.size()));
    EXPECT_EQ(hotkeys.desktopTrigger(Action::captureBar), QStringLiteral("Super+B")) << "the desktop's own choice";
    EXPECT_EQ(hotkeys.desktopTrigger(Action::shotRegion), QStringLiteral("CTRL+ALT+4")) << "the stored one";

    for (const Action action : {Action::shotRegion, Action::toggleRecording}) {
        // Emptied before each press, so that the wait cannot end on the previous action and
        // exactly one run is counted.
        ran.clear();
        portal.activate(portal.shortcutsSession(), Hotkeys::toRaw(action));
        ASSERT_TRUE(spinUntil([&] { return !ran.empty(); })) << qPrintable(Hotkeys::toRaw(action));
        EXPECT_EQ(ran, std::vector<Action>{action});
    }
}

TEST_F(HotkeysPortalTest, ARefusalOrAnEndingMarksEveryShortcutWithItsReason) {
    // closedLater marks the case where the binding first succeeds and is then ended by the
    // desktop.
    struct Case {
        FakePortal::Answer answer;
        bool closedLater;
        HotkeyError why;
    };
    for (const Case& c : {Case{FakePortal::Answer::cancel, false, HotkeyError::declined()},
                          Case{FakePortal::Answer::fail, false, HotkeyError::desktopRefused()},
                          Case{FakePortal::Answer::success, true, HotkeyError::desktopEnded()}}) {
        SCOPED_TRACE(qPrintable(c.why.errorDescription()));
        answer(c.answer);
        // One Hotkeys object serves all three cases. Switching it off and on asks for a new
        // binding under the new answer, and must also drop the last failure, or the wait below
        // would end at once with the old reason.
        hotkeys.setEnabled(false);
        hotkeys.setEnabled(true);
        if (c.closedLater) {
            // The binding has to be complete before the sessions are closed; otherwise there might
            // be no session yet to end.
            ASSERT_TRUE(spinUntil([&] { return !hotkeys.desktopTriggers().empty(); }));
            portal.closeSessions();
        }
        ASSERT_TRUE(spinUntil([&] { return hotkeys.failure().has_value(); }));
        EXPECT_EQ(*hotkeys.failure(), c.why);
        // The reason is kept for the whole set and also reported for a single action, and no
        // triggers may remain from a binding that has ended.
        EXPECT_EQ(hotkeys.refusal(Action::capture), c.why);
        EXPECT_TRUE(hotkeys.desktopTriggers().empty());
    }
}

}  // namespace
