// The recording field on the xcb platform, with keys typed through XTest: the
// events carry the X server's key codes, which name positions, and the field
// stores those positions whatever the layout's characters.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "menubar/shortcut_field.h"
#include "platform/x11/x11_global_keys.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "support/x11/x11_input.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Action = Hotkeys::Action;

constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kShiftL = 0xffe1;
constexpr uint32_t kF5 = 0xffc2;
// For Latin letters the keysym is the character's own code, here a lower-case "r"; Shift is given
// as a held key, not by an upper-case keysym.
constexpr uint32_t kLowerR = 0x72;
constexpr uint32_t kLowerP = 0x70;

// Real key events come back from the X server some time after the tap, so each outcome is waited
// for instead of being checked at once.
TEST(ShortcutFieldX11Test, KeysTypedOnTheServerAreStoredByPosition) {
    X11Input input;
    ASSERT_TRUE(input.ok()) << "no X server";
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys(preferences, grabber);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QLineEdit(&window);
    auto* field = new ShortcutField(hotkeys, Action::capture, &window);
    layout->addWidget(text);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    // Being exposed is not enough here: XTest keys go to whichever window has the server's input
    // focus, while QTest::keyClick names its widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    text->setFocus();

    struct Case {
        const char* name;
        uint32_t keysym;
        std::initializer_list<uint32_t> held;
        // Key code and modifiers expected in the preferences; nullopt: the field refuses the keys
        // and goes on recording.
        std::optional<std::pair<uint32_t, uint32_t>> stored;
    };
    const Case cases[]{
        {"Ctrl+Alt+R", kLowerR, {kControlL, kAltL}, std::pair<uint32_t, uint32_t>{15, 2304}},
        {"Shift+P", kLowerP, {kShiftL}, std::nullopt},
        {"P", kLowerP, {}, std::nullopt},
        {"Shift+F5", kF5, {kShiftL}, std::pair<uint32_t, uint32_t>{96, 512}},
    };
    for (const Case& c : cases) {
        hotkeys.bind(Action::capture, std::nullopt, std::nullopt);
        // A refused row leaves the field recording. Without this stop() the click below would end
        // that recording instead of starting a new one.
        field->stop();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->capsuleRect().center());
        ASSERT_TRUE(field->isRecording());
        input.tap(c.keysym, c.held);
        if (c.stored) {
            ASSERT_TRUE(spinUntil([&] { return !field->isRecording(); })) << c.name;
            EXPECT_EQ(hotkeys.keyCode(Action::capture), c.stored->first) << c.name;
            EXPECT_EQ(hotkeys.modifiers(Action::capture), c.stored->second) << c.name;
        } else {
            // The quiet period gives the key time to arrive. Checked at once, the field would
            // still be recording simply because nothing had reached it yet.
            EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(300), [&] { return !field->isRecording(); }))
                << c.name;
            EXPECT_FALSE(Hotkeys::hasStoredKeyCode(Action::capture, preferences)) << c.name;
        }
    }
    EXPECT_TRUE(text->text().isEmpty()) << "no key reached the text field";
}

// Recording a combination that a shortcut holds: the key reaches the field
// and the shortcut's action does not run.
TEST(ShortcutFieldX11Test, ACombinationAShortcutHoldsCanBeRecorded) {
    X11Input input;
    ASSERT_TRUE(input.ok()) << "no X server";
    AppPreferences preferences([] { return ColorScheme::light; });
    // The real grabber this time, so the combinations are held on the X server and a key could run
    // an action instead of reaching the field.
    X11GlobalKeys grabber;
    Hotkeys hotkeys(preferences, grabber);
    // Tell who got the key: toggles counts the action that holds Ctrl+Alt+R at first, captures the
    // one it is recorded for.
    int toggles = 0;
    int captures = 0;
    QObject::connect(&hotkeys, &Hotkeys::triggered, [&](Action action) {
        if (action == Action::toggleRecording) ++toggles;
        if (action == Action::capture) ++captures;
    });
    hotkeys.registerShortcuts();
    // The shortcuts have to be held for the test to mean anything; otherwise toggles would stay at
    // 0 on its own.
    ASSERT_FALSE(hotkeys.failure().has_value());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new ShortcutField(hotkeys, Action::capture, &window);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(field, Qt::LeftButton, {}, field->capsuleRect().center());
    input.tap(kLowerR, {kControlL, kAltL});
    ASSERT_TRUE(spinUntil([&] { return !field->isRecording(); }));
    // 15 is the code stored for R in the test above, so the field received the very key that the
    // grabber was holding.
    EXPECT_EQ(hotkeys.keyCode(Action::capture), 15u);
    EXPECT_EQ(toggles, 0);

    // Once recording has ended the shortcuts are back, the combination now
    // with the earlier of the two actions that share it.
    EXPECT_TRUE(spinUntil([&] { return hotkeys.failure().has_value(); }));
    // Tapped only after the failure has appeared. Two actions now share Ctrl+Alt+R, so registering
    // again must report one of them, and that report shows that the shortcuts have been taken
    // anew; an earlier tap could fall into the gap.
    input.tap(kLowerR, {kControlL, kAltL});
    EXPECT_TRUE(spinUntil([&] { return captures == 1; }));
    EXPECT_EQ(toggles, 0);
}

}  // namespace
