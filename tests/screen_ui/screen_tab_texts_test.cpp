// The screen tab's texts and small rules: the start/stop subtitle, the clock,
// display names and the "Main" mark, folder paths, the preview duration, the
// reset button's rule, and the shortcut texts.
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/hotkeys.h"
#include "platform/screen/display_map.h"
#include "screen_ui/screen_tab_texts.h"
#include "support/fakes/fake_global_key_grabber.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using Target = ScreenRecorder::Target;

// Each row runs through subtitle on its own. The display count only matters for the display target
// while idle: 0 and 1 both read as the whole screen, and from 2 on the text speaks of a selected
// one. During a recording the tray flag picks the text: with a status icon the display and region
// rows give the same words, without one the text names the screen.
TEST(ScreenTabTextsTest, SubtitleFollowsTheTargetAndTheRecording) {
    struct Case {
        bool recording;
        Target target;
        std::size_t displays;
        bool tray;
        QString expected;
    };
    const std::vector<Case> cases{
        {false, Target::display, 0, true, "The whole screen"},
        {false, Target::display, 1, true, "The whole screen"},
        {false, Target::display, 2, true, "The selected display"},
        {false, Target::window, 2, true, "The selected window"},
        {false, Target::region, 1, true, "The region you drew"},
        {true, Target::display, 2, true, "The status icon shows the recording"},
        {true, Target::region, 1, true, "The status icon shows the recording"},
        {true, Target::display, 1, false, "Recording the screen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenTabTexts::subtitle(c.recording, c.target, c.displays, c.tray), c.expected)
            << c.recording << ScreenRecorder::rawValue(c.target).toStdString() << c.displays;
    }
}

TEST(ScreenTabTextsTest, ClockCountsMinutesWithoutHours) {
    // Fractions are cut, not rounded: 59.99 stays at 00:59, and 75.9 is 75 whole seconds, so
    // 01:15. Minutes never roll over into hours, so 3600 seconds give 60:00 and 6000 give 100:00,
    // where the minutes take a third digit. A negative time counts as zero.
    const std::vector<std::pair<double, QString>> cases{
        {0, "00:00"}, {59.99, "00:59"}, {75.9, "01:15"}, {3600, "60:00"}, {6000, "100:00"}, {-3, "00:00"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(ScreenTabTexts::clock(seconds), expected) << seconds;
}

TEST(ScreenTabTextsTest, DisplayNamesFallBackToTheirPosition) {
    struct Case {
        QString model;
        QString name;
        int position;
        QString expected;
    };
    // The model wins over the name, and the name over the position. Both are trimmed before they
    // are judged, so spaces or a tab count as empty: the second row falls through to position 1
    // and gives "Display 2", since positions count from 0 and the text from 1.
    const std::vector<Case> cases{
        {"", "", 0, "Display 1"},       {"  ", "\t", 1, "Display 2"},  {" Studio ", "DP-1", 0, "Studio"},
        {"", " HDMI-1 ", 3, "HDMI-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenTabTexts::displayName(c.model, c.name, c.position), c.expected);
}

TEST(ScreenTabTextsTest, OnlyTheMainScreensRowIsMarkedMain) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The lines below index screens 0 and 1, so the test has to stop here on a platform set up
    // with any other number.
    ASSERT_EQ(screens.size(), 2);
    // The first two monitors take their geometry from the real screens, so the map can pair them;
    // the third lies at x 9000, where no screen is. The true flag sits on LEFT on purpose, while
    // the main screen passed below is the other one.
    std::vector<MonitorInfo> monitors{
        {11, QStringLiteral("LEFT"), DisplayMap::nativeGeometry(screens[0]), true},
        {12, QStringLiteral("RIGHT"), DisplayMap::nativeGeometry(screens[1]), false},
        {13, QStringLiteral("NOWHERE"), QRect(9000, 0, 800, 600), false},
    };
    const DisplayMap map(monitors, screens);

    // The main screen and the selected display are different rows here, so a mix-up of the two
    // marks would show: isMain follows the screen passed in, selected follows the ID 11.
    const auto rows = ScreenTabTexts::displayRows(monitors, map, screens[1], 11u);
    ASSERT_EQ(rows.size(), 3u);
    // The platform decides whether a screen reports a model, so the expected name is worked out by
    // the same rule as displayName: the trimmed model, or else the monitor's name.
    EXPECT_EQ(rows[0].name, screens[0]->model().trimmed().isEmpty() ? QStringLiteral("LEFT") : screens[0]->model().trimmed());
    EXPECT_EQ(rows[0].size, QStringLiteral("1280 × 800"));
    // The monitor is called NOWHERE, yet its row does not use that name: with no screen matched,
    // the row falls back to its position, 2 + 1 = 3. The size still comes from the monitor's own
    // rectangle.
    EXPECT_EQ(rows[2].name, QStringLiteral("Display 3")) << "a display no screen shows";
    EXPECT_EQ(rows[2].size, QStringLiteral("800 × 600"));
    EXPECT_EQ((std::vector<bool>{rows[0].isMain, rows[1].isMain, rows[2].isMain}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ((std::vector<bool>{rows[0].selected, rows[1].selected, rows[2].selected}),
              (std::vector<bool>{true, false, false}));

    // The same monitors with neither a main screen nor a selection: a null screen must not match
    // the third monitor, which has no screen either.
    for (const auto& row : ScreenTabTexts::displayRows(monitors, map, nullptr, std::nullopt)) {
        EXPECT_FALSE(row.isMain) << "no main screen, no Main";
        EXPECT_FALSE(row.selected);
    }
}

TEST(ScreenTabTextsTest, FolderPathsShortenTheHomeFolder) {
    const QString home = QDir::homePath();
    // Only the whole home folder or a path below it is shortened. The row ending in "letters" is a
    // sibling whose name merely begins with the same characters, so it must stay as it is. Paths
    // are tidied too: "/a/../b" becomes "~/b", and "/srv/./captures" loses its dot although it
    // lies outside home.
    const std::vector<std::pair<QString, QString>> cases{
        {home, "~"},
        {home + "/", "~"},
        {home + "/a/b", "~/a/b"},
        {home + "letters", home + "letters"},
        {home + "/a/../b", "~/b"},
        {"/srv/./captures", "/srv/captures"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(ScreenTabTexts::displayPath(path), expected) << path.toStdString();
}

TEST(ScreenTabTextsTest, PreviewDurationSubtitle) {
    // Zero has its own wording, as no time limit applies. Other values lose their fraction, so 7.9
    // gives 7. A value as large as 1e300 is held at 2147483647, the greatest 32-bit int;
    // converting such a double to int without a limit is undefined in C++.
    const std::vector<std::pair<double, QString>> cases{
        {0, "Until you dismiss it"},
        {6, "6 seconds, unless you hover it"},
        {7.9, "7 seconds, unless you hover it"},
        {1e300, "2147483647 seconds, unless you hover it"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(ScreenTabTexts::previewDuration(seconds), expected) << seconds;
}

TEST(ScreenTabTextsTest, TheResetButtonShowsOnlyForAnotherExistingFolder) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    const QString captures = CaptureFileNaming::outputDirectory();
    // Reads the preference anew on each call, so every check below sees the path set just before
    // it, compared with the one captures folder.
    const auto shows = [&] { return ScreenTabTexts::showsReset(preferences.recordingDirectory(), captures); };

    EXPECT_FALSE(shows()) << "empty path";
    preferences.setRecordingPath(QDir::homePath() + QStringLiteral("/missing"));
    EXPECT_FALSE(shows()) << "a missing folder";
    const QString other = QDir::homePath() + QStringLiteral("/Movies");
    // The folder has to be on disk before the check. Apart from its name, this path differs from
    // the missing one above only in that it exists, and that alone turns the answer to true.
    QDir().mkpath(other);
    preferences.setRecordingPath(other);
    EXPECT_TRUE(shows()) << "another folder";
    preferences.setRecordingPath(captures);
    EXPECT_FALSE(shows()) << "right after a reset";
    // The trailing slash makes a different string for the same folder, so a plain comparison of
    // the two texts would wrongly show the button.
    preferences.setRecordingPath(captures + QStringLiteral("/"));
    EXPECT_FALSE(shows()) << "the captures folder written another way";
}

TEST(ScreenTabTextsTest, ShortcutTextsFromTheStoredCombinations) {
    // kCommand reads as Ctrl, kOption as Alt and kControl as Super. The second row shows that the
    // text has its own order, Ctrl, Shift, Super, whatever order the flags are combined in. The
    // extra bit 0x4000 adds nothing to the text, and a key code without a name is written as "Key"
    // and its number.
    const std::vector<std::tuple<uint32_t, uint32_t, QString>> described{
        {8, Hotkeys::kCommand | Hotkeys::kOption, "Ctrl+Alt+C"},
        {0, Hotkeys::kControl | Hotkeys::kShift | Hotkeys::kCommand, "Ctrl+Shift+Super+A"},
        {53, Hotkeys::kCommand | 0x4000, "Ctrl+esc"},
        {49, 0, "Space"},
        {122, Hotkeys::kOption, "Alt+Key 122"},
        {10, 0, "Key 10"},
    };
    for (const auto& [key, modifiers, expected] : described) EXPECT_EQ(Hotkeys::describe(key, modifiers), expected);

    // Stored modifiers below 1 give the default ones; a stored key code of 0 or more is kept.
    const QString file = AppPreferences::settingsFilePath();
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The first action has a usable key with unusable modifiers, the second has both usable, and
    // captureBar is left out so that its defaults are used.
    settings.write(QJsonDocument(QJsonObject{{"hotkey.toggleRecording.key", 0},
                                             {"hotkey.toggleRecording.modifiers", -1},
                                             {"hotkey.recordRegion.key", 11},
                                             {"hotkey.recordRegion.modifiers", int(Hotkeys::kControl)}})
                       .toJson());
    // Closing flushes the JSON to disk before the preferences that are to read it are made.
    settings.close();
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    const auto text = [&](Hotkeys::Action action) {
        return Hotkeys::describe(Hotkeys::keyCode(action, preferences), Hotkeys::modifiers(action, preferences));
    };
    // Key and modifiers are settled separately: the stored 0 is kept and gives A, while the stored
    // -1 is replaced by the default Ctrl+Alt.
    EXPECT_EQ(text(Hotkeys::Action::toggleRecording), QStringLiteral("Ctrl+Alt+A")) << "a stored 0 is the A key";
    EXPECT_EQ(text(Hotkeys::Action::recordRegion), QStringLiteral("Super+B"));
    EXPECT_EQ(text(Hotkeys::Action::captureBar), QStringLiteral("Ctrl+Alt+7"));
}

// A badge shows a combination only where the desktop holds that key: a
// session that lets no client take the desktop's keys (Wayland without a
// shortcuts portal) shows none, rather than keys that do nothing.
TEST(ScreenTabTextsTest, AShortcutBadgeShowsOnlyAKeyTheDesktopHolds) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    // Each pass has its own grabber and hotkeys, so nothing registered in the first pass can reach
    // the second. The session error has to be set before registerShortcuts, which is when the keys
    // are asked for.
    for (const bool keysTaken : {true, false}) {
        FakeGlobalKeyGrabber grabber;
        if (!keysTaken) grabber.sessionError = KeyGrabError::needsX11;
        Hotkeys hotkeys(preferences, grabber);
        hotkeys.registerShortcuts();
        for (const Hotkeys::Action action : {Hotkeys::Action::toggleRecording, Hotkeys::Action::recordRegion}) {
            // QString compares a null and an empty text as equal, so the second pass accepts
            // either as no badge.
            EXPECT_EQ(ScreenTabTexts::shortcutBadge(hotkeys, action), keysTaken ? hotkeys.describe(action) : QString())
                << keysTaken << " " << int(action);
        }
    }
}

}  // namespace
