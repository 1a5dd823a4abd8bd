// The field that records a system-wide shortcut, driven with the toolkit's
// key events: what it stores, what it refuses, and that no key it consumes
// reaches the rest of the application.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "menubar/shortcut_field.h"
#include "support/fakes/fake_global_key_grabber.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Action = Hotkeys::Action;

// A window with a line edit and two recording fields. The line edit holds the focus and is sent
// every key, so a recording field has to catch keys that are not addressed to it, and any text in
// the line edit is a key that leaked through.
class ShortcutFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        text = new QLineEdit(&window);
        field = new ShortcutField(hotkeys, Action::capture, &window);
        other = new ShortcutField(hotkeys, Action::shotRegion, &window);
        layout->addWidget(text);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        text->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Aims at the capsule and not at the middle of the widget, since the field also holds the
    // reset button. A click starts recording, and a second one ends it.
    void click(ShortcutField* target) { QTest::mouseClick(target, Qt::LeftButton, {}, target->capsuleRect().center()); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(text, key, modifiers); }
    // Reads the raw preference, for example "hotkey.capture.key". An invalid QVariant means that
    // nothing is stored and the default applies. The parameter hides the member of the same name.
    QVariant stored(const char* field) const {
        return preferences.storedValue(QStringLiteral("hotkey.capture.%1").arg(QLatin1String(field)));
    }

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    // The order of these members matters: hotkeys refers to preferences and grabber, and the
    // fields inside window refer to hotkeys. Destruction runs backwards, so each goes before what
    // it uses.
    AppPreferences preferences{desktop};
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys{preferences, grabber};
    QWidget window;
    QLineEdit* text = nullptr;
    ShortcutField* field = nullptr;
    ShortcutField* other = nullptr;
};

TEST_F(ShortcutFieldTest, ARecordedCombinationIsStoredAndShown) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        uint32_t keyCode;
        uint32_t storedModifiers;
        const char* text;
    };
    // Stored modifiers are a sum of bits: the rows give Ctrl 256 and Shift 512, so Ctrl+Alt, 2304,
    // leaves 2048 for Alt, and all four, 6912, leave 4096 for Super. Key code 0 is a real key, A,
    // and must not be taken for "none". The function keys are shown by number.
    const Case cases[]{
        {"Ctrl+Alt+R", Qt::Key_R, Qt::ControlModifier | Qt::AltModifier, 15, 2304, "Ctrl+Alt+R"},
        {"all four with K", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 40,
         6912, "Ctrl+Alt+Shift+Super+K"},
        {"Ctrl+F1", Qt::Key_F1, Qt::ControlModifier, 122, 256, "Ctrl+Key 122"},
        {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, 96, 512, "Shift+Key 96"},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 0, 256, "Ctrl+A"},
    };
    for (const Case& c : cases) {
        // Drops what the previous row stored, so each row starts from the default, where there is
        // nothing to reset.
        hotkeys.bind(Action::capture, std::nullopt, std::nullopt);
        field->stop();
        EXPECT_FALSE(field->resetButton()->isVisibleTo(field)) << c.name;
        // Made after bind() and stop(), so it counts only what the recording itself emits.
        QSignalSpy changed(field, &ShortcutField::changed);
        click(field);
        ASSERT_TRUE(field->isRecording()) << c.name;
        EXPECT_EQ(field->text(), QString::fromUtf8("Press keys\u2026"));
        key(c.key, c.modifiers);
        EXPECT_FALSE(field->isRecording()) << c.name;
        EXPECT_EQ(stored("key").toLongLong(), c.keyCode) << c.name;
        EXPECT_EQ(stored("modifiers").toLongLong(), c.storedModifiers) << c.name;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_TRUE(field->resetButton()->isVisibleTo(field)) << c.name;
        EXPECT_EQ(changed.size(), 1) << c.name;
    }
    EXPECT_TRUE(text->text().isEmpty()) << "no recorded key reached the text field";
}

TEST_F(ShortcutFieldTest, KeysThatWouldRobOtherApplicationsAreConsumedAndRecordingGoesOn) {
    QSignalSpy changed(field, &ShortcutField::changed);
    click(field);
    // Without Ctrl, Alt or Super these would be taken from ordinary typing, and a modifier alone
    // is no combination yet. Shift is enough only for a key that types nothing, such as Shift+F5
    // in the test above.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> ignored[]{
        {Qt::Key_P, Qt::ShiftModifier}, {Qt::Key_P, {}}, {Qt::Key_5, {}}, {Qt::Key_Space, Qt::ShiftModifier},
        {Qt::Key_Control, Qt::ControlModifier},
    };
    for (const auto& [k, modifiers] : ignored) {
        key(k, modifiers);
        // Still recording after each refused key, which is why one click before the loop serves
        // all five.
        EXPECT_TRUE(field->isRecording());
    }
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_FALSE(stored("key").isValid());
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(ShortcutFieldTest, EscapeCancelsAndBackspaceRestoresTheDefault) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool restores;
    };
    // Escape and Backspace keep their meaning with a modifier held: Ctrl+Escape cancels and is not
    // recorded as a combination.
    const Case cases[]{
        {"Escape", Qt::Key_Escape, {}, false},
        {"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, false},
        {"Backspace", Qt::Key_Backspace, {}, true},
        {"Shift+Backspace", Qt::Key_Backspace, Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        // Ctrl+P differs from the default Ctrl+Alt+C, so the text afterwards tells a cancelled
        // recording from a restored default.
        hotkeys.bind(Action::capture, 35, Hotkeys::kCommand);
        field->stop();
        QSignalSpy changed(field, &ShortcutField::changed);
        click(field);
        key(c.key, c.modifiers);
        EXPECT_FALSE(field->isRecording()) << c.name;
        EXPECT_EQ(changed.size(), c.restores ? 1 : 0) << c.name;
        EXPECT_EQ(field->text(), c.restores ? QStringLiteral("Ctrl+Alt+C") : QStringLiteral("Ctrl+P")) << c.name;
        // Restoring removes the stored key instead of storing the default's own code, so the
        // preference is invalid afterwards.
        EXPECT_EQ(stored("key").isValid(), !c.restores) << c.name;
        EXPECT_EQ(field->resetButton()->isVisibleTo(field), !c.restores) << c.name;
    }
}

TEST_F(ShortcutFieldTest, TheResetButtonPutsTheDefaultBack) {
    hotkeys.bind(Action::capture, 35, Hotkeys::kCommand);
    field->stop();
    ASSERT_TRUE(field->resetButton()->isVisibleTo(field));
    EXPECT_EQ(field->resetButton()->toolTip(), QStringLiteral("Back to Ctrl+Alt+C"));
    // Recording hides the reset button even though a custom shortcut is still stored; stop() below
    // brings it back so that it can be clicked.
    click(field);
    EXPECT_FALSE(field->resetButton()->isVisibleTo(field)) << "not while recording";
    field->stop();
    QSignalSpy changed(field, &ShortcutField::changed);
    field->resetButton()->click();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(stored("key").isValid());
    EXPECT_EQ(field->text(), QStringLiteral("Ctrl+Alt+C"));
    EXPECT_FALSE(field->resetButton()->isVisibleTo(field));
}

TEST_F(ShortcutFieldTest, MenuShortcutsDoNotFireWhileRecordingAndAClickStoresNothing) {
    auto* quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.addAction(quit);
    QSignalSpy quits(quit, &QAction::triggered);
    // Shows first that Ctrl+Q does reach the action. Without this, a count that stays at 1 later
    // would prove nothing.
    key(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(quits.size(), 1) << "the menu shortcut works while nothing records";

    click(field);
    key(Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(quits.size(), 1);
    hotkeys.bind(Action::capture, std::nullopt, std::nullopt);
    click(field);
    // Since a click toggles, this holds only if the field was idle before it, so the recording
    // that took Alt+Q must be over.
    ASSERT_TRUE(field->isRecording());
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 1) << "recording, Ctrl+Q is the new combination, not Quit";
    EXPECT_EQ(stored("key").toLongLong(), 12);

    hotkeys.bind(Action::capture, std::nullopt, std::nullopt);
    field->stop();
    // The first click starts recording and the second ends it with no key pressed in between.
    click(field);
    click(field);
    EXPECT_FALSE(field->isRecording());
    EXPECT_FALSE(stored("key").isValid()) << "a click ends recording and stores nothing";
}

TEST_F(ShortcutFieldTest, ClosingTheWindowEndsRecordingAndKeysTypeAgain) {
    click(field);
    // A field that went on recording in a closed window would swallow the P typed below once the
    // window is shown again.
    window.close();
    EXPECT_FALSE(field->isRecording());
    window.show();
    text->setFocus();
    key(Qt::Key_P);
    EXPECT_EQ(text->text(), QStringLiteral("p"));
}

TEST_F(ShortcutFieldTest, TwoFieldsRecordingOneTakesTheKeyTheOtherGoesOn) {
    click(field);
    click(other);
    ASSERT_TRUE(field->isRecording());
    ASSERT_TRUE(other->isRecording());
    key(Qt::Key_T, Qt::ControlModifier);
    // Exactly one of the two has stopped. Which one takes the key is left open; what counts is
    // that one key is not recorded twice.
    EXPECT_NE(field->isRecording(), other->isRecording());
    EXPECT_TRUE(text->text().isEmpty());
}

}  // namespace
