// The system-wide shortcuts on a real X server (Xvfb): keys pressed through
// XTest from the test's own connection reach the shortcuts' grabs as a
// person's would, whichever window has the focus.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "platform/session/key_grabber_loader.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_global_keys.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "support/x11/x11_input.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using Action = Hotkeys::Action;
using namespace std::chrono_literals;

// The simulated keyboard is driven by X keysyms, while bind takes the model's own key codes. The C
// key is 0x63 here and 8 there, and the two must not be mixed.
constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kCapsLock = 0xffe5;
constexpr uint32_t kNumLock = 0xff7f;
constexpr uint32_t kLowerC = 0x63;
constexpr uint32_t kCtrlAlt = Hotkeys::kCommand | Hotkeys::kOption;

// The keysym of each action's default key: c r 4 5 3 6 7 9.
const std::map<Action, uint32_t> kDefaultKeysyms{
    {Action::capture, 0x63},     {Action::toggleRecording, 0x72}, {Action::shotRegion, 0x34},
    {Action::shotWindow, 0x35},  {Action::shotDisplay, 0x33},     {Action::recordRegion, 0x36},
    {Action::captureBar, 0x37},  {Action::shotScrolling, 0x39},
};

// Another client of the same server, which may hold combinations itself.
class OtherClient {
public:
    // Opens a connection of its own, because the server keeps grabs per client: a combination held
    // by one client is refused to another, but not to the client that already holds it.
    OtherClient() {
        auto connection = X11Connection::open();
        if (connection) connection_ = std::move(*connection);
    }
    // Takes Ctrl+Alt+<keysym> (no lock keys on); whether the server let it.
    bool grab(uint32_t keysym) {
        xcb_connection_t* c = connection_->get();
        const xcb_keycode_t key = keycode(keysym);
        // The checked request waits for the server's verdict, so the result is known on return. An
        // error means the combination is taken; no error means this client holds it now. Grabbing
        // on the root window makes the grab apply whichever window has the focus.
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_grab_key_checked(c, 0, connection_->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, key,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }
    void ungrab(uint32_t keysym) {
        xcb_connection_t* c = connection_->get();
        xcb_ungrab_key(c, keycode(keysym), connection_->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        // Ungrabbing has no reply and may still sit in the output buffer. Asking for the input
        // focus forces a round trip, so the server has released the key before this returns.
        // Without it the shortcuts, on a different connection, could ask for the key too early and
        // be refused.
        const XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

private:
    xcb_keycode_t keycode(uint32_t keysym) const {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_->get());
        // The list is a separate allocation, so it stays valid after the symbol table is freed.
        // The first key that produces the keysym is used, and 0 is returned when there is none.
        const std::unique_ptr<xcb_keycode_t, XcbFree> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        xcb_key_symbols_free(symbols);
        return codes ? *codes : xcb_keycode_t(0);
    }

    std::unique_ptr<X11Connection> connection_;
};

class HotkeysX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so without a server the tests
        // stop here with a clear reason.
        ASSERT_TRUE(input.ok()) << "no X server";
        listen();
    }

    // Kept apart from SetUp because one test drops the connection and has to make it again later.
    void listen() {
        QObject::connect(&hotkeys, &Hotkeys::triggered, [this](Action action) { ++fired[action]; });
    }

    void press(Action action) { input.tap(kDefaultKeysyms.at(action), {kControlL, kAltL}); }
    // Waits for the count to go up by one, then watches for 100 ms that it goes no further.
    // Counting from the value before the press lets a test call this repeatedly. Two announcements
    // in one turn fail as well: the count jumps past before + 1 and the first wait runs out.
    bool firesOnce(Action action) {
        const int before = fired[action];
        press(action);
        if (!spinUntil([&] { return fired[action] == before + 1; }, 30s)) return false;
        return nothingHappensWithin(100ms, [&] { return fired[action] != before + 1; });
    }

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    X11GlobalKeys grabber;
    Hotkeys hotkeys{preferences, grabber};
    X11Input input;
    std::map<Action, int> fired;
};

TEST_F(HotkeysX11Test, ACombinationFiresOnceInALaterTurnWhateverLockKeysAreOn) {
    hotkeys.registerShortcuts();
    ASSERT_FALSE(hotkeys.failure().has_value()) << hotkeys.failure()->errorDescription().toStdString();
    EXPECT_TRUE(firesOnce(Action::capture));
    // Lock keys are part of the modifier state, and the server matches a grab against the exact
    // state. Ctrl+Alt+C with Caps Lock on is therefore a different combination to it, which the
    // grabber has to cover too.
    for (const uint32_t lock : {kCapsLock, kNumLock}) {
        input.tap(lock);
        EXPECT_TRUE(firesOnce(Action::capture)) << "with lock key " << lock;
        // The second tap turns the lock off again. Its state lives in the server, so it would
        // otherwise carry over into the next round and the next test.
        input.tap(lock);
    }
}

TEST_F(HotkeysX11Test, AHeldCombinationFiresOnce) {
    hotkeys.registerShortcuts();
    // The modifiers go down first, so that they are already part of the state when the C key
    // arrives.
    input.keyDown(kControlL);
    input.keyDown(kAltL);
    input.keyDown(kLowerC);
    EXPECT_TRUE(spinUntil([&] { return fired[Action::capture] == 1; }, 30s));
    // Keeps the key down for a second while events are handled, to give key repeat time to send
    // further presses. These must not count as new ones.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    input.keyUp(kLowerC);
    input.keyUp(kAltL);
    input.keyUp(kControlL);
    EXPECT_TRUE(nothingHappensWithin(100ms, [&] { return fired[Action::capture] != 1; }));
}

TEST_F(HotkeysX11Test, RegisteringTwiceHoldsEachOnceAndSwitchingOffFreesAll) {
    hotkeys.registerShortcuts();
    hotkeys.registerShortcuts();
    EXPECT_TRUE(firesOnce(Action::shotRegion));
    OtherClient other;
    for (const auto& [action, keysym] : kDefaultKeysyms) EXPECT_FALSE(other.grab(keysym)) << "held by us";
    // Stores the default combination of capture explicitly. Registering it again must not run into
    // the grab the shortcuts themselves hold from the pass before.
    hotkeys.bind(Action::capture, 8, kCtrlAlt);
    hotkeys.registerShortcuts();
    ASSERT_FALSE(hotkeys.failure().has_value());
    hotkeys.setEnabled(false);
    for (const auto& [action, keysym] : kDefaultKeysyms) {
        // The other client asks right away, so the release must have reached the server by the
        // time setEnabled returns.
        EXPECT_TRUE(other.grab(keysym)) << "another client takes " << Hotkeys::toRaw(action).toStdString();
        other.ungrab(keysym);
    }
}

TEST_F(HotkeysX11Test, ACombinationAnotherClientHoldsIsNamedAndTheOthersWork) {
    OtherClient other;
    ASSERT_TRUE(other.grab(kDefaultKeysyms.at(Action::capture)));
    hotkeys.registerShortcuts();
    ASSERT_TRUE(hotkeys.failure().has_value());
    EXPECT_EQ(hotkeys.failure()->errorDescription(), QStringLiteral("Ctrl+Alt+C is already in use by another app."));
    for (const Action action : Hotkeys::kAllActions) {
        if (action == Action::capture) continue;
        EXPECT_TRUE(firesOnce(action)) << Hotkeys::toRaw(action).toStdString();
    }

    hotkeys.setEnabled(false);
    // Possible because the shortcuts are off at this point; while they were on, this grab would be
    // refused. Capture is still held by the other client as well, so two actions fail next, and
    // captureBar comes later in the order.
    ASSERT_TRUE(other.grab(kDefaultKeysyms.at(Action::captureBar)));
    hotkeys.setEnabled(true);
    ASSERT_TRUE(hotkeys.failure().has_value());
    EXPECT_EQ(hotkeys.failure()->errorDescription(), QStringLiteral("Ctrl+Alt+7 is already in use by another app."))
        << "the later action is named";

    other.ungrab(kDefaultKeysyms.at(Action::capture));
    other.ungrab(kDefaultKeysyms.at(Action::captureBar));
    // Nothing tells the shortcuts that the other client let go, so they are registered again to
    // pick up the freed combinations.
    hotkeys.registerShortcuts();
    EXPECT_FALSE(hotkeys.failure().has_value());
    EXPECT_TRUE(firesOnce(Action::capture));
}

TEST_F(HotkeysX11Test, APressNobodyListensToDoesNothingUntilSomeoneDoes) {
    // Drops every receiver of the signal, including the one that SetUp connected.
    QObject::disconnect(&hotkeys, &Hotkeys::triggered, nullptr, nullptr);
    hotkeys.registerShortcuts();
    press(Action::shotWindow);
    EXPECT_TRUE(nothingHappensWithin(200ms, [&] { return !fired.empty() && fired[Action::shotWindow] != 0; }));
    listen();
    // The earlier press must not be delivered late: together with the new one it would raise the
    // count by two, and firesOnce would fail.
    EXPECT_TRUE(firesOnce(Action::shotWindow));
}

TEST_F(HotkeysX11Test, ADuplicateGoesToTheEarlierAction) {
    hotkeys.bind(Action::shotDisplay, 8, kCtrlAlt);
    hotkeys.registerShortcuts();
    ASSERT_TRUE(hotkeys.failure().has_value());
    EXPECT_EQ(hotkeys.failure()->errorDescription(),
              QString::fromUtf8("Ctrl+Alt+C is already used for \u201CTake a photo\u201D."));
    EXPECT_TRUE(firesOnce(Action::capture));
    // By now firesOnce has waited out its quiet period, so a second announcement for the same
    // press would have been counted.
    EXPECT_EQ(fired[Action::shotDisplay], 0);
}

TEST(HotkeysWithoutX11Test, NoDisplayOrAWaylandSessionSaysSo) {
    {
        // X11 grabs without a display to take keys from.
        const QByteArray saved = qgetenv("DISPLAY");
        // The saved value is empty both when the variable is unset and when it is set to nothing.
        // This flag tells the two apart, so that the variable is put back only if it was there.
        const bool had = qEnvironmentVariableIsSet("DISPLAY");
        qunsetenv("DISPLAY");
        {
            // The scope keeps the grabber's whole life within the time without a display; DISPLAY
            // is restored after it is gone.
            AppPreferences preferences([] { return ColorScheme::light; });
            X11GlobalKeys grabber;
            Hotkeys hotkeys(preferences, grabber);
            hotkeys.registerShortcuts();
            ASSERT_TRUE(hotkeys.failure().has_value());
            EXPECT_EQ(hotkeys.failure()->errorDescription(),
                      QStringLiteral("No X display answered, so the shortcuts could not be installed."));
        }
        if (had) qputenv("DISPLAY", saved);
    }
    // A Wayland session whose desktop serves no shortcuts portal, though an
    // X server (Xwayland) answers: X grabs there would see only X clients.
    QProcessEnvironment wayland;
    // A default-constructed environment is empty, so the facts depend on this entry and not on the
    // session the test runs in. The session type has to outweigh the xcb platform name passed
    // below.
    wayland.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    AppPreferences preferences([] { return ColorScheme::light; });
    const auto grabber = loadKeyGrabber(KeyChoiceFacts{SessionFacts::read(wayland, QStringLiteral("xcb")), 0});
    Hotkeys hotkeys(preferences, *grabber);
    hotkeys.registerShortcuts();
    ASSERT_TRUE(hotkeys.failure().has_value());
    EXPECT_EQ(hotkeys.failure()->errorDescription(),
              QStringLiteral("System-wide shortcuts need an X11 session or a desktop that offers the shortcuts portal."));
}

}  // namespace
