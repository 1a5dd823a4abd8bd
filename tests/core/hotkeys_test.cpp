// The system-wide shortcuts' model over a grabber that needs no display
// server: how combinations are stored, read and written, how registration
// goes, and what a press does.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/spin_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Action = Hotkeys::Action;
// kCommand is the bit written as Ctrl here and kOption the one written as Alt, so this is 256 +
// 2048 = 2304, the same modifiers that the read test expects as the default.
constexpr uint32_t kCtrlAlt = Hotkeys::kCommand | Hotkeys::kOption;

// Each write gets a modification time of its own: Qt keeps a settings file
// it has read and reads it again only when its size or time changed, and two
// rows of equal length written within one millisecond would look unchanged.
void writeSettings(const QJsonObject& values) {
    // Counts across the whole process, not per test. The first write is stamped one second ahead
    // of the clock and the second two seconds ahead, so two writes in the same millisecond still
    // differ by a second.
    static int writes = 0;
    const QString file = AppPreferences::settingsFilePath();
    // Opening a file for writing does not create its directory, so the path has to exist first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QJsonDocument(values).toJson());
    // The buffered bytes must reach the file before its time is set. Left for the close, they
    // would be written afterwards and replace the chosen time with the current one.
    ASSERT_TRUE(settings.flush());
    ASSERT_TRUE(settings.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++writes),
                                     QFileDevice::FileModificationTime));
}

// The member order matters. Preferences is built from desktop, and hotkeys is built over both
// preferences and grabber. Being declared last, hotkeys is destroyed first, while the grabber it
// still has to close exists.
class HotkeysModelTest : public ::testing::Test {
protected:
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys{preferences, grabber};
};

// The modifier names come out in a fixed order, Ctrl, Alt, Shift, Super, whatever order the bits
// were combined in. kControl is the bit that is written as Super.
TEST(HotkeysTextTest, CombinationsAreWrittenAsThisDesktopWritesThem) {
    struct Case {
        uint32_t keyCode;
        uint32_t modifiers;
        const char* text;
    };
    // 6912 is 4096 + 2048 + 512 + 256, which sets all four known modifiers at once, and key 40 is
    // K. A key without a name, such as 122, is written by its number.
    const Case cases[]{
        {Hotkeys::defaultKeyCode(Action::capture), Hotkeys::kDefaultModifiers, "Ctrl+Alt+C"},
        {Hotkeys::defaultKeyCode(Action::shotRegion), Hotkeys::kDefaultModifiers, "Ctrl+Alt+4"},
        {Hotkeys::defaultKeyCode(Action::shotScrolling), Hotkeys::kDefaultModifiers, "Ctrl+Alt+9"},
        {0, Hotkeys::kControl | Hotkeys::kShift | Hotkeys::kCommand, "Ctrl+Shift+Super+A"},
        {40, 6912, "Ctrl+Alt+Shift+Super+K"},
        {8, kCtrlAlt | 0x1 | 0x4000 | 0x80000, "Ctrl+Alt+C"},  // other bits are ignored
        {122, Hotkeys::kCommand, "Ctrl+Key 122"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hotkeys::describe(c.keyCode, c.modifiers), QString::fromUtf8(c.text));
}

TEST(HotkeysTextTest, KeysAreNamedByTheirPosition) {
    // Code 0 is a real key, A, so it can't stand for "no key". Codes without a name fall back to
    // "Key" and the number.
    const std::pair<uint32_t, const char*> cases[]{
        {53, "esc"}, {36, "Return"}, {10, "Key 10"}, {51, "Key 51"}, {122, "Key 122"}, {0, "A"}, {49, "Space"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(Hotkeys::keyName(code), QString::fromUtf8(name)) << code;
}

TEST(HotkeysTextTest, ActionsHaveTheirTitles) {
    const QStringList titles{"Take a photo",        "Start or stop screen recording", "Screenshot a region",
                             "Screenshot a window", "Screenshot the screen",          "Record a region",
                             "Show the capture toolbar", "Scrolling capture"};
    // The action's numeric value is the index into the list, so the titles must stand in the order
    // of the enum, and a new action needs its title at the matching place.
    for (const Action action : Hotkeys::kAllActions)
        EXPECT_EQ(Hotkeys::title(action), titles.at(static_cast<qsizetype>(action)));
}

// Each row makes the full trip: the values are written as JSON, a new AppPreferences reads the
// file, and the static readers interpret what it holds.
TEST(HotkeysReadTest, StoredValuesAreReadByTheRules) {
    struct Case {
        const char* name;
        QJsonValue key;
        QJsonValue modifiers;
        uint32_t keyCode;
        uint32_t readModifiers;
    };
    const uint32_t fallback = Hotkeys::defaultKeyCode(Action::shotWindow);
    // Two steps decide a row. First, a value that is missing, of the wrong type or out of range is
    // replaced by its own default: key 1 with modifiers 0 reads as 1 and 2304. Then the pair is
    // judged as a whole, and an unacceptable pair loses both values: key -1 with 512 becomes the
    // default key with Shift alone, which is refused, so the result is the default key with 2304.
    // Cut to 32 bits, 5000000000 would pass as 705032704; it has to count as out of range instead.
    const Case cases[]{
        {"nothing stored", QJsonValue::Undefined, QJsonValue::Undefined, fallback, 2304},
        {"key 0 is A", 0, 256, 0, 256},
        {"modifiers 0", 1, 0, 1, 2304},
        {"negative modifiers", 1, -5, 1, 2304},
        {"negative key, Ctrl", -1, 256, fallback, 256},
        // What the recording field refuses is refused when read, too.
        {"negative key, Shift alone", -1, 512, fallback, 2304},
        {"Shift alone with a typing key", 35, 512, fallback, 2304},
        {"Shift alone with F1", 122, 512, 122, 512},
        {"no known modifier", 8, 0x1, fallback, 2304},
        {"Super", 35, 4096, 35, 4096},
        {"key beyond 32 bits, Ctrl", 5000000000.0, 256, fallback, 256},
        {"modifiers beyond 32 bits", 2, 5000000000.0, 2, 2304},
        {"text", "4", "256", fallback, 2304},
    };
    for (const Case& c : cases) {
        QJsonObject values;
        // An undefined value stands for an entry that is missing from the file, so it is not
        // inserted at all.
        if (!c.key.isUndefined()) values.insert("hotkey.shotWindow.key", c.key);
        if (!c.modifiers.isUndefined()) values.insert("hotkey.shotWindow.modifiers", c.modifiers);
        writeSettings(values);
        // Built after the write, so that it starts from this row's file and carries nothing over
        // from the row before.
        const AppPreferences preferences([] { return ColorScheme::light; });
        EXPECT_EQ(Hotkeys::keyCode(Action::shotWindow, preferences), c.keyCode) << c.name;
        EXPECT_EQ(Hotkeys::modifiers(Action::shotWindow, preferences), c.readModifiers) << c.name;
        // Comparing with the default works because no row stores the default key itself. A row
        // that did would need an expectation of its own.
        EXPECT_EQ(Hotkeys::hasStoredKeyCode(Action::shotWindow, preferences), c.keyCode != fallback) << c.name;
        // Whatever was stored, the combination that is read must be one the recording field would
        // have accepted.
        EXPECT_TRUE(Hotkeys::acceptable(c.keyCode, c.readModifiers)) << c.name;
    }
}

TEST_F(HotkeysModelTest, BindStoresBothEntriesAndAnAbsentArgumentRemovesBoth) {
    QSignalSpy bindings(&preferences, &AppPreferences::hotkeyBindingChanged);
    // Key 0 is passed as a real key here. Absence is expressed by an empty optional, so a check
    // for zero in bind would lose the A key.
    hotkeys.bind(Action::capture, 0, Hotkeys::kCommand);
    EXPECT_EQ(preferences.storedValue("hotkey.capture.key").toLongLong(), 0);
    EXPECT_EQ(preferences.storedValue("hotkey.capture.modifiers").toLongLong(), 256);
    EXPECT_EQ(hotkeys.describe(Action::capture), QStringLiteral("Ctrl+A"));
    // Two entries were stored, but the binding changed once, so there is a single notice.
    EXPECT_EQ(bindings.size(), 1);

    // A second object reads the file while the first is still alive, so bind must have written the
    // change by now and not leave it for the destructor.
    const AppPreferences nextRun(desktop);
    EXPECT_EQ(Hotkeys::keyCode(Action::capture, nextRun), 0u) << "written to the settings file";

    // A missing key, missing modifiers and both missing must all clear the pair, since half a
    // combination is never kept. The first pair spells out its type because the brace-only ones
    // take theirs from it.
    for (const auto& [key, modifiers] : {std::pair<std::optional<uint32_t>, std::optional<uint32_t>>{std::nullopt, 256},
                                         {0, std::nullopt}, {std::nullopt, std::nullopt}}) {
        // Stores a combination again in each round. Without this the later rounds would find
        // nothing to remove and pass whatever bind did.
        hotkeys.bind(Action::capture, 0, Hotkeys::kCommand);
        hotkeys.bind(Action::capture, key, modifiers);
        EXPECT_FALSE(preferences.storedValue("hotkey.capture.key").isValid());
        EXPECT_FALSE(preferences.storedValue("hotkey.capture.modifiers").isValid());
        EXPECT_EQ(hotkeys.describe(Action::capture), QStringLiteral("Ctrl+Alt+C"));
    }
}

// The second call has to give back what the first one took, otherwise sixteen grabs would be held
// instead of eight.
TEST_F(HotkeysModelTest, RegisteringTakesEveryCombinationOnceInOrder) {
    hotkeys.registerShortcuts();
    hotkeys.registerShortcuts();
    ASSERT_EQ(grabber.held.size(), 8u);
    for (std::size_t index = 0; index < 8; ++index) {
        const Action action = Hotkeys::kAllActions[index];
        // The id handed to the grabber is the action's position in kAllActions. Presses and the
        // desktop's answers come back with that id, so the order of the array is part of the
        // contract.
        EXPECT_EQ(grabber.held[index],
                  (FakeGlobalKeyGrabber::Grab{int(index), Hotkeys::defaultKeyCode(action), Hotkeys::kDefaultModifiers}));
    }
    EXPECT_FALSE(hotkeys.failure().has_value());
}

TEST_F(HotkeysModelTest, APressIsAnnouncedInALaterTurn) {
    hotkeys.registerShortcuts();
    int captures = 0;
    QObject::connect(&hotkeys, &Hotkeys::triggered, [&captures](Action action) {
        if (action == Action::capture) ++captures;
    });
    ASSERT_TRUE(grabber.press(8, kCtrlAlt));
    // Read before the event loop has run again. A handler called directly from within press would
    // already have counted here.
    EXPECT_EQ(captures, 0) << "not while the desktop's event is being handled";
    EXPECT_TRUE(spinUntil([&] { return captures == 1; }));
}

TEST_F(HotkeysModelTest, SwitchingOffGivesEverythingBackAndKeepsTheFailure) {
    // Set before registering, so that the fake refuses the default combination of capture as if
    // another program held it.
    grabber.taken.insert({8, kCtrlAlt});
    QSignalSpy enabled(&hotkeys, &Hotkeys::enabledChanged);
    hotkeys.registerShortcuts();
    ASSERT_TRUE(hotkeys.failure().has_value());
    hotkeys.setEnabled(false);
    EXPECT_FALSE(preferences.hotkeysEnabled());
    EXPECT_FALSE(grabber.isOpen);
    EXPECT_TRUE(grabber.held.empty());
    EXPECT_TRUE(hotkeys.failure().has_value()) << "kept while off";
    const int opens = grabber.opens;
    // Registering is a no-op while the shortcuts are off. The number of opens shows it, since a
    // pass that opened and closed again would leave the same end state.
    hotkeys.registerShortcuts();
    EXPECT_EQ(grabber.opens, opens) << "nothing is registered while off";
    grabber.taken.clear();
    // Switching on registers by itself, without a call to registerShortcuts, and the successful
    // pass clears the failure kept from before.
    hotkeys.setEnabled(true);
    EXPECT_EQ(grabber.held.size(), 8u);
    EXPECT_FALSE(hotkeys.failure().has_value());
    // One notice for off and one for on; the registrations in between send none.
    EXPECT_EQ(enabled.size(), 2);
}

TEST_F(HotkeysModelTest, FailuresNameTheLastRefusedCombinationAndAnnounceOnlyRealChanges) {
    QSignalSpy failures(&hotkeys, &Hotkeys::failureChanged);
    // These are the defaults of capture and shotRegion. Capture is tried first and shotRegion
    // later, so the failure that remains names Ctrl+Alt+4.
    grabber.taken = {{8, kCtrlAlt}, {21, kCtrlAlt}};
    hotkeys.registerShortcuts();
    EXPECT_EQ(grabber.held.size(), 6u) << "the others still work";
    ASSERT_TRUE(hotkeys.failure().has_value());
    EXPECT_EQ(hotkeys.failure()->errorDescription(), QStringLiteral("Ctrl+Alt+4 is already in use by another app."));
    hotkeys.registerShortcuts();
    // The failure is published once, after the pass. Clearing it at the start or publishing each
    // refusal as it came up would announce more than this one change.
    EXPECT_EQ(failures.size(), 1) << "the same failure again is no change";
    grabber.taken.clear();
    hotkeys.registerShortcuts();
    EXPECT_FALSE(hotkeys.failure().has_value());
    ASSERT_EQ(failures.size(), 2);
    // The second notice carries the new value as its first argument, an empty optional, so a
    // listener can tell that the failure is over.
    EXPECT_FALSE(failures.at(1).at(0).value<std::optional<HotkeyError>>().has_value());
    hotkeys.registerShortcuts();
    EXPECT_EQ(failures.size(), 2);
}

TEST_F(HotkeysModelTest, ACombinationTwoActionsShareGoesToTheEarlierOne) {
    // Gives shotDisplay the default combination of capture. Registration goes through kAllActions
    // in order, so capture, at position 0, keeps it and shotDisplay, at position 4, is refused,
    // which leaves seven grabs.
    hotkeys.bind(Action::shotDisplay, 8, kCtrlAlt);
    hotkeys.registerShortcuts();
    EXPECT_EQ(grabber.held.size(), 7u);
    ASSERT_TRUE(hotkeys.failure().has_value());
    EXPECT_EQ(hotkeys.failure()->errorDescription(),
              QString::fromUtf8("Ctrl+Alt+C is already used for \u201CTake a photo\u201D."));
    int captures = 0;
    int screens = 0;
    QObject::connect(&hotkeys, &Hotkeys::triggered, [&](Action action) {
        if (action == Action::capture) ++captures;
        if (action == Action::shotDisplay) ++screens;
    });
    grabber.press(8, kCtrlAlt);
    EXPECT_TRUE(spinUntil([&] { return captures == 1; }));
    // Checked after the announcement for capture has arrived, so the event loop has run and the
    // zero does not just mean that nothing was delivered yet.
    EXPECT_EQ(screens, 0);
}

TEST_F(HotkeysModelTest, NoDesktopToListenOnGivesItsOwnSentence) {
    const std::pair<KeyGrabError, const char*> cases[]{
        {KeyGrabError::noConnection, "No X display answered, so the shortcuts could not be installed."},
        {KeyGrabError::needsX11, "System-wide shortcuts need an X11 session or a desktop that offers the shortcuts portal."},
    };
    for (const auto& [error, sentence] : cases) {
        // This error comes from opening the grabber, before any combination is tried. It therefore
        // applies to all eight actions and no grab is attempted, unlike an error for a single
        // combination.
        grabber.openError = error;
        hotkeys.registerShortcuts();
        ASSERT_TRUE(hotkeys.failure().has_value());
        EXPECT_EQ(hotkeys.failure()->errorDescription(), QString::fromUtf8(sentence));
        EXPECT_EQ(grabber.grabs, 0);
        ASSERT_EQ(hotkeys.refusals().size(), 8u) << "every row says why";
        for (const auto& [action, why] : hotkeys.refusals()) EXPECT_EQ(why, *hotkeys.failure());
    }
}

TEST_F(HotkeysModelTest, EachRefusedCombinationIsMarkedWithItsOwnReason) {
    struct Case {
        const char* name;
        // Puts the one obstacle of this row in place. It is stored as a function so that it runs
        // in the row's turn and not while the table is built.
        std::function<void()> arrange;
        Action refused;
        const char* sentence;
    };
    // Each row blocks exactly one action: key 21 is 4, 25 is 9, 23 is 5 and 15 is R. In the
    // duplicate row toggleRecording comes before recordRegion and keeps Ctrl+Alt+R. A lost
    // connection reported for one combination marks that action alone, and the other seven are
    // still held.
    const Case cases[]{
        {"held by another program", [this] { grabber.taken.insert({21, kCtrlAlt}); }, Action::shotRegion,
         "Ctrl+Alt+4 is already in use by another app."},
        {"no such key", [this] { grabber.refusedWith[{25, kCtrlAlt}] = KeyGrabError::noSuchKey; },
         Action::shotScrolling, "This keyboard has no key for Ctrl+Alt+9."},
        {"connection lost", [this] { grabber.refusedWith[{23, kCtrlAlt}] = KeyGrabError::noConnection; },
         Action::shotWindow, "No X display answered, so the shortcuts could not be installed."},
        {"duplicate", [this] { hotkeys.bind(Action::recordRegion, 15, kCtrlAlt); }, Action::recordRegion,
         "Ctrl+Alt+R is already used for \u201CStart or stop screen recording\u201D."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous row before arranging this one, including the binding that the
        // duplicate row stores. Otherwise two actions could be refused at once.
        grabber.taken.clear();
        grabber.refusedWith.clear();
        hotkeys.bind(Action::recordRegion, std::nullopt, std::nullopt);
        c.arrange();
        // Created after the arranging, so that it counts the notices of this row's registrations
        // alone.
        QSignalSpy announced(&hotkeys, &Hotkeys::refusalsChanged);
        hotkeys.registerShortcuts();
        ASSERT_EQ(hotkeys.refusals().size(), 1u);
        ASSERT_TRUE(hotkeys.refusal(c.refused).has_value());
        EXPECT_EQ(hotkeys.refusal(c.refused)->errorDescription(), QString::fromUtf8(c.sentence));
        EXPECT_EQ(grabber.held.size(), 7u) << "the others are held";
        EXPECT_EQ(announced.size(), 1);
        hotkeys.registerShortcuts();
        EXPECT_EQ(announced.size(), 1) << "the same refusals again are no change";
    }
    grabber.taken.clear();
    grabber.refusedWith.clear();
    hotkeys.bind(Action::recordRegion, std::nullopt, std::nullopt);
    hotkeys.registerShortcuts();
    EXPECT_TRUE(hotkeys.refusals().empty());
}

// Suspensions are counted, since several recording fields can be active: two suspends need two
// resumes before the grabs return.
TEST_F(HotkeysModelTest, RecordingSuspendsEveryGrabUntilTheLastRecordingEnds) {
    hotkeys.registerShortcuts();
    hotkeys.suspend();
    hotkeys.suspend();
    EXPECT_FALSE(grabber.isOpen) << "the keys go to the recording field";
    hotkeys.registerShortcuts();
    EXPECT_FALSE(grabber.isOpen) << "nothing is registered while recording";
    hotkeys.resume();
    // Gives a restore queued by mistake the chance to run, so that the check below would catch it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(grabber.isOpen) << "another field still records";

    const int opens = grabber.opens;
    // The last resume queues the restore instead of grabbing at once. A grab taken immediately
    // could catch the very key press that ended the recording.
    hotkeys.resume();
    EXPECT_FALSE(grabber.isOpen) << "not while the recording field is still handling its key";
    EXPECT_TRUE(spinUntil([&] { return grabber.held.size() == 8; })) << "a cancelled recording restores the grabs";
    EXPECT_EQ(grabber.opens, opens + 1);

    hotkeys.suspend();
    hotkeys.resume();
    hotkeys.registerShortcuts();  // the recorded change, registered by the field's owner
    // The resume above has queued a restore, which runs here and must notice that the shortcuts
    // are registered already. Together with the restore counted earlier this makes opens + 2; a
    // restore that did not check would make it opens + 3.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(grabber.opens, opens + 2) << "registered once, not again by the restore";
}

TEST(HotkeysLifetimeTest, GoingAwayGivesEverythingBack) {
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeGlobalKeyGrabber grabber;
    {
        // The inner scope ends the life of the shortcuts while the grabber lives on, so that what
        // the destructor gave back can be looked at afterwards.
        Hotkeys hotkeys(preferences, grabber);
        hotkeys.registerShortcuts();
        ASSERT_TRUE(grabber.isOpen);
    }
    EXPECT_FALSE(grabber.isOpen);
    EXPECT_TRUE(grabber.held.empty());
}

}  // namespace

namespace {

// Here the outcome arrives after registration has returned: settle delivers the desktop's answer,
// either the triggers it assigned by id or an error for the whole set.
TEST_F(HotkeysModelTest, ADesktopThatBindsTheShortcutsItselfIsHeardWhenItAnswers) {
    hotkeys.setEnabled(true);
    ASSERT_FALSE(hotkeys.failure());
    QSignalSpy triggersChanged(&hotkeys, &Hotkeys::desktopTriggersChanged);
    // Id 2 is the position of shotRegion in kAllActions. No action has id 99, so its entry must be
    // dropped and not turned into an action.
    ASSERT_TRUE(grabber.settle(GlobalKeyGrabber::Triggers{{2, QStringLiteral("Super+P")}, {99, QStringLiteral("X")}}));
    EXPECT_EQ(hotkeys.desktopTriggers(), (Hotkeys::Triggers{{Action::shotRegion, QStringLiteral("Super+P")}}))
        << "ids no action has are left out";
    EXPECT_EQ(triggersChanged.size(), 1);
    EXPECT_FALSE(hotkeys.failure());

    struct Case {
        KeyGrabError why;
        HotkeyError refusal;
    };
    for (const Case& c : {Case{KeyGrabError::declined, HotkeyError::declined()},
                          Case{KeyGrabError::refused, HotkeyError::desktopRefused()},
                          Case{KeyGrabError::ended, HotkeyError::desktopEnded()}}) {
        // Each answer needs a registration that waits for it, so every round registers anew before
        // it settles.
        hotkeys.registerShortcuts();
        ASSERT_TRUE(grabber.settle(std::unexpected(c.why)));
        EXPECT_EQ(hotkeys.failure(), c.refusal) << qPrintable(c.refusal.errorDescription());
        // The desktop answers for the whole set, so each action carries the same refusal, and the
        // trigger text from the earlier success is gone.
        for (const Action action : Hotkeys::kAllActions) EXPECT_EQ(hotkeys.refusal(action), c.refusal);
        EXPECT_TRUE(hotkeys.desktopTriggers().empty()) << "nothing is held";
    }
    hotkeys.setEnabled(false);
    EXPECT_FALSE(grabber.settle(std::unexpected(KeyGrabError::ended))) << "switched off, nothing waits for an answer";
}

}  // namespace
