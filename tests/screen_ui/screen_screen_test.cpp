// The screen tab's widgets on the offscreen platform: which sections show for
// which target, the options and what they write, the sheets, the saved card,
// and pictures of the tab for a person to look at.
#include "screen_tab_rig.h"
#include "screen_ui/screen_screen.h"
#include "screen_ui/screen_tab_widgets.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"
#include "support/widget_pictures.h"
#include "ui/controls/choice_capsule.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Puts the whole tab into a window on top of the rig. The rig is a base class, so its recorder,
// preferences and fakes exist before the tab is built and outlive it. Each test gets a fresh
// fixture, so settings changed on the rig's objects do not carry over.
class ScreenScreenTest : public ::testing::Test, public ScreenTabRig {
protected:
    ScreenScreenTest() {
        ScreenScreen::Hooks hooks;
        // Reads the member at the time of the call, so a test can change the combination and see
        // whether the tab asks again.
        hooks.toggleHint = [this] { return toggleCombination; };
        hooks.regionHint = [] { return QStringLiteral("Ctrl+Alt+6"); };
        // Notes which item was to be edited and returns an empty dialog. Its object name is all
        // that tells it apart from the shortcuts sheet.
        hooks.editor = [this](const GalleryItem& item, QWidget* parent) {
            edited.push_back(item.url);
            auto* dialog = new QDialog(parent);
            dialog->setObjectName(QStringLiteral("editorSheet"));
            return dialog;
        };
        hooks.shortcuts = [](QWidget* parent) {
            auto* dialog = new QDialog(parent);
            dialog->setObjectName(QStringLiteral("shortcutsSheet"));
            return dialog;
        };
        hooks.publish = [this] { ++publications; };
        // With a fake picker no test has to draw a region on a real screen.
        hooks.picker = [] { return std::make_unique<FakeRegionPicker>(); };
        hooks.nativeDialogs = false;
        tab = std::make_unique<ScreenScreen>(
            ScreenScreen::Models{recorder, gallery, library, state, thumbnails, profiles, preferences, commands, hygiene,
                                 capture},
            std::move(hooks), &window);
        window.resize(760, 1400);
        // The window has no layout, so the tab does not follow its size and has to be given it by
        // hand.
        tab->resize(window.size());
        // A constructor cannot use the fatal assertions, which return from the function, so a
        // failed wait is only noted and the test body still runs.
        window.show();
        // The tab's first listing reports back from the recorder's thread.
        EXPECT_TRUE(spinUntil([this] { return !recorder.availableDisplays().empty(); }));
        // The wait ends as soon as the recorder has its displays. This extra turn delivers what is
        // still queued for the widgets.
        QCoreApplication::processEvents();
    }

    // Returns null when the tab has no such child of that type, so a caller that needs the widget
    // has to check or know that it exists.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return tab->findChild<T*>(name);
    }
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    // A missing widget counts as not shown. Visibility is asked relative to the window, so a
    // widget inside a hidden section is not shown either, even if it was never hidden itself.
    bool shown(const QString& name) const { return find(name) && find(name)->isVisibleTo(&window); }

    void picture(const QString& name) {
        EXPECT_TRUE(keepWidgetPicture(window, QStringLiteral("screen"), QStringLiteral("screen-tab-%1.png").arg(name)));
    }

    FakeScreenCaptureService capture;
    QWidget window;
    // Declared after the window that is its Qt parent, and so destroyed before it. The other way
    // round the window would delete the tab first and this pointer would delete it again.
    std::unique_ptr<ScreenScreen> tab;
    std::vector<QString> edited;
    QString toggleCombination = QStringLiteral("Ctrl+Alt+R");
};

TEST_F(ScreenScreenTest, TheListAndSwitchFollowTheTarget) {
    EXPECT_EQ(label("recordTitle"), QStringLiteral("Start recording"));
    EXPECT_EQ(label("recordSubtitle"), QStringLiteral("The selected display")) << "two screens";
    EXPECT_FALSE(shown("permissionCard"));
    EXPECT_TRUE(shown("recordSection"));
    EXPECT_TRUE(shown("options"));
    // The badges come in the order of the tab: the first is the recording toggle, the second the
    // region shortcut.
    const auto hints = tab->findChildren<QLabel*>(QStringLiteral("shortcutText"));
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0]->text(), QStringLiteral("Ctrl+Alt+R"));
    EXPECT_EQ(hints[1]->text(), QStringLiteral("Ctrl+Alt+6"));
    picture(QStringLiteral("idle"));

    struct Case {
        ScreenRecorder::Target target;
        bool displays;
        int segment;
        QString subtitle;
    };
    // A region is neither a display nor a window: no segment is marked for it, which the switch
    // reports as -1, and the window list stays in view.
    const std::vector<Case> cases{
        {ScreenRecorder::Target::window, false, 1, "The selected window"},
        {ScreenRecorder::Target::region, false, -1, "The region you drew"},
        {ScreenRecorder::Target::display, true, 0, "The selected display"},
    };
    for (const Case& c : cases) {
        // The checks follow with no turn of the event loop between, so the tab has to react within
        // the call that sets the target.
        recorder.setTarget(c.target);
        EXPECT_EQ(shown("displayList"), c.displays);
        EXPECT_EQ(shown("windowList"), !c.displays);
        EXPECT_EQ(find<ChoiceCapsule>("targetSwitch")->selected(), c.segment);
        EXPECT_EQ(label("recordSubtitle"), c.subtitle);
    }

    // A click on a segment sets the target.
    QTest::mouseClick(find<ChoiceCapsule>("targetSwitch")->chips().at(0), Qt::LeftButton);
    EXPECT_EQ(recorder.target(), ScreenRecorder::Target::display);
}

TEST_F(ScreenScreenTest, TheStartRowShowsAFailedStartsMessage) {
    EXPECT_FALSE(shown("message"));
    // The text has to reach the row unchanged, from the stream that fails to start up to the
    // label.
    streams->startFailure = QStringLiteral("The display server said no.");
    QTest::mouseClick(find<QAbstractButton>("recordRow"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return shown("message"); }));
    EXPECT_EQ(label("message"), QStringLiteral("The display server said no."));
}

TEST_F(ScreenScreenTest, ListsHaveADividerBetweenEachTwoRows) {
    const auto dividers = [this](const QString& panel) {
        // Only the panel's own children count. A divider nested deeper, inside a row, would spoil
        // the comparison with the number of rows.
        return find(panel)->findChildren<QWidget*>(QStringLiteral("divider"), Qt::FindDirectChildrenOnly).size();
    };
    const auto rows = [this](const QString& panel, const QString& row) {
        return find(panel)->findChildren<QWidget*>(row, Qt::FindDirectChildrenOnly).size();
    };
    ASSERT_EQ(rows("displayPanel", "displayRow"), 2) << "one row per screen";
    EXPECT_EQ(dividers("displayPanel"), 1);
    EXPECT_EQ(label("recordSubtitle"), QStringLiteral("The selected display"));
    const auto names = find("displayPanel")->findChildren<QAbstractButton*>(QStringLiteral("displayRow"));
    EXPECT_EQ(names[0]->accessibleName(), QStringLiteral("LEFT"));

    // One row must have no divider and three must have two. Going from one to three also shows
    // that a new listing replaces the old rows and does not add to them: left-over rows would make
    // four.
    for (int count : {1, 3}) {
        screens->windows.clear();
        for (int i = 0; i < count; ++i) {
            // Hides the fixture's window of the same name inside this loop.
            ShareableWindow window;
            window.windowID = uint32_t(100 + i);
            window.title = QStringLiteral("Notes %1").arg(i);
            // The first window names no application, which is the case the row called Unknown is
            // looked for below.
            window.applicationName = i == 0 ? QString() : QStringLiteral("Editor");
            window.processID = 4242;
            window.pixels = QRect(0, 0, 640, 480);
            window.frame = QRectF(0, 0, 640, 480);
            window.onScreen = true;
            screens->windows.push_back(window);
        }
        const QFuture<void> listed = recorder.refreshDisplays();
        recorder.setTarget(ScreenRecorder::Target::window);
        // The listing finishes away from the widgets, so the future is awaited first and then a
        // turn of the event loop lets the rows be rebuilt.
        ASSERT_TRUE(spinUntil([&] { return listed.isFinished(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(rows("windowPanel", "windowRow"), count);
        EXPECT_EQ(dividers("windowPanel"), count - 1);
    }
    // Looked up only after the last listing, since pointers taken earlier could belong to rows
    // that have been replaced.
    const auto windowRows = find("windowPanel")->findChildren<QAbstractButton*>(QStringLiteral("windowRow"));
    EXPECT_TRUE(std::any_of(windowRows.begin(), windowRows.end(),
                            [](const QAbstractButton* row) { return row->accessibleName() == QStringLiteral("Unknown"); }));
    QTest::mouseClick(windowRows.back(), Qt::LeftButton);
    EXPECT_TRUE(recorder.selectedWindowID().has_value());
    picture(QStringLiteral("window-list"));
}

TEST_F(ScreenScreenTest, APermissionCardTakesThePlaceOfTheTab) {
    wayland = true;
    recorder.refreshDisplays();
    // No wait is needed in this direction: the card is there as soon as the refresh returns. The
    // way back, after the flag is cleared, goes through the recorder's thread and has to be
    // awaited.
    EXPECT_TRUE(shown("permissionCard"));
    // The card replaces the sections and does not just sit above them, so each of them has to be
    // hidden.
    for (const char* section : {"recordSection", "options", "targetSwitch"}) EXPECT_FALSE(shown(section)) << section;
    picture(QStringLiteral("permission"));
    wayland = false;
    QTest::mouseClick(find<QAbstractButton>("checkAgainButton"), Qt::LeftButton);
    // The listing reports back from the recorder's thread.
    ASSERT_TRUE(spinUntil([this] { return !shown("permissionCard"); }));
    EXPECT_TRUE(shown("recordSection"));
}

TEST_F(ScreenScreenTest, WhileRecordingTheClockRunsAndTheChoicesRest) {
    QTest::mouseClick(find<QAbstractButton>("recordRow"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return recorder.isRecording(); }));
    EXPECT_EQ(label("recordTitle"), QStringLiteral("Stop recording"));
    // The clock is the rig's and moves only when told to. 75.9 seconds must read 01:15: the
    // fraction is cut off, as rounding would give 01:16.
    clock.advance(std::chrono::milliseconds(75'900));
    ASSERT_TRUE(spinUntil([this] { return label("clock") == QStringLiteral("01:15"); }));
    EXPECT_TRUE(shown("clock"));
    // Whatever shapes the running recording is locked, while the screenshot settings and the
    // shortcuts stay usable.
    EXPECT_FALSE(find("regionRow")->isEnabled());
    EXPECT_FALSE(find("recordingOptions")->isEnabled());
    EXPECT_FALSE(find("targetSwitch")->isEnabled());
    EXPECT_TRUE(find("screenshotSettings")->isEnabled());
    EXPECT_TRUE(find("shortcutsCard")->isEnabled());
    picture(QStringLiteral("recording"));

    // Frames go in before the stop, so that there is something to save.
    streams->pushFrames(15, 30);
    QTest::mouseClick(find<QAbstractButton>("recordRow"), Qt::LeftButton);
    // The card appears only after the recording has been finished and saved, which may take much
    // longer than a change in the widgets, hence the 30 seconds.
    ASSERT_TRUE(spinUntil([this] { return shown("savedCard"); }, std::chrono::seconds(30)));
    EXPECT_EQ(label("recordTitle"), QStringLiteral("Start recording"));
    EXPECT_TRUE(find("recordingOptions")->isEnabled());
    picture(QStringLiteral("card"));
}

TEST_F(ScreenScreenTest, TheOptionsWriteTheirSettings) {
    // Pairs a row with the setting behind it. The switch's object name is the row's name with a
    // suffix, so systemAudio is found as systemAudioSwitch.
    struct Case {
        const char* row;
        std::function<bool()> read;
    };
    const std::vector<Case> cases{
        {"systemAudio", [this] { return recorder.includesAudio(); }},
        {"showPointer", [this] { return recorder.showsCursor(); }},
        {"silenceNotifications", [this] { return preferences.silencesDuringRecording(); }},
        {"copyToClipboard", [this] { return preferences.screenshotCopiesToClipboard(); }},
        {"addToPhotos", [this] { return preferences.screenshotsGoToPhotos(); }},
        {"freezeScreen", [this] { return preferences.freezesScreenForRegion(); }},
    };
    for (const Case& c : cases) {
        auto* toggle = find<QAbstractButton>(QString::fromLatin1(c.row) + QStringLiteral("Switch"));
        ASSERT_NE(toggle, nullptr) << c.row;
        EXPECT_EQ(toggle->isChecked(), c.read()) << c.row;
        // Taken before the click, so the check is that the setting flips, whatever its default is.
        const bool before = c.read();
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(c.read(), !before) << c.row;
    }

    auto* stacking = find<QComboBox>("previewStack");
    EXPECT_EQ(stacking->currentText(), QStringLiteral("Fanned out"));
    stacking->setCurrentIndex(1);
    // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it to stand in for that choice.
    Q_EMIT stacking->activated(1);
    EXPECT_EQ(preferences.previewStack(), PreviewStack::piled);
    EXPECT_EQ(find<QComboBox>("previewCorner")->currentText(), QStringLiteral("Bottom right"));
}

TEST_F(ScreenScreenTest, TheDurationRowShowsTheStoredValue) {
    auto* dwell = find<QComboBox>("previewSeconds");
    struct Case {
        double seconds;
        QString subtitle;
        QString chosen;
    };
    // 7.9 seconds is cut to 7 in the sentence. It matches none of the choices on offer, so the box
    // shows no text and does not fall back to a near one.
    const std::vector<Case> cases{
        {6, "6 seconds, unless you hover it", "6s"},
        {0, "Until you dismiss it", "Until dismissed"},
        {7.9, "7 seconds, unless you hover it", ""},
    };
    for (const Case& c : cases) {
        // The row has to follow a setting that is changed from outside, not just one picked in its
        // own box.
        preferences.setPreviewSeconds(c.seconds);
        EXPECT_EQ(label("dwellSubtitle"), c.subtitle);
        EXPECT_EQ(dwell->currentText(), c.chosen) << c.seconds;
    }
}

TEST_F(ScreenScreenTest, HideDesktopIconsActsAtOnceAndLeavesDoNotDisturbAlone) {
    // The prepared answer to the command that reads the current icon style, so that there is a
    // value to put back later.
    runner.outputs.insert(QStringLiteral("-c xfce4-desktop -p /desktop-icons/style -l -v"), "/desktop-icons/style  2");
    // Waits until the queue is idle and hands over the commands run since the last call. It
    // returns a value, so the wait inside can only use a non-fatal check.
    const auto commandsRun = [this] {
        EXPECT_TRUE(spinUntil([this] { return !hygiene.isBusy(); }));
        return runner.take();
    };
    hygiene.silenceNotifications();
    // Discards the commands of the silencing, so the counts below hold only what the icon switch
    // caused.
    commandsRun();
    auto* toggle = find<QAbstractButton>("hideDesktopIconsSwitch");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(preferences.hidesDesktopIcons());
    EXPECT_EQ(commandsRun().size(), 2u) << "read and hide";
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(preferences.hidesDesktopIcons());
    const auto restored = commandsRun();
    // Putting the icons back needs no second reading, because the style was kept when they were
    // hidden. A second command here could mean that notifications were touched too.
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(restored[0].contains(QStringLiteral("desktop-icons")));
    EXPECT_TRUE(hygiene.rememberedQuiet()) << "Do Not Disturb stays as it was";
}

TEST_F(ScreenScreenTest, FolderRowsShowShortPathsAndReset) {
    auto* recordings = find("recordingFolder");
    auto* reset = recordings->findChild<QAbstractButton*>(QStringLiteral("resetButton"));
    // While the folder is the default one there is nothing to reset, so the button is hidden.
    EXPECT_FALSE(reset->isVisibleTo(&window));
    const QString other = QDir::homePath() + QStringLiteral("/Movies");
    QDir().mkpath(other);
    preferences.setRecordingPath(other);
    // The home folder is shortened to a tilde in the label only. The preference keeps the full
    // path.
    EXPECT_EQ(recordings->findChild<QLabel*>(QStringLiteral("folderPath"))->text(), QStringLiteral("~/Movies"));
    EXPECT_TRUE(reset->isVisibleTo(&window));
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(preferences.recordingPath(), CaptureFileNaming::outputDirectory());
    EXPECT_FALSE(reset->isVisibleTo(&window));
    // The recorder holds its own copy of the directory, so the reset has to reach it as well as
    // the preference.
    EXPECT_EQ(recorder.recordingDirectory, CaptureFileNaming::outputDirectory());
}

TEST_F(ScreenScreenTest, TheShortcutsCardOpensItsSheet) {
    QTest::mouseClick(find<QAbstractButton>("shortcutsCard"), Qt::LeftButton);
    QDialog* sheet = tab->sheetDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("shortcutsSheet"));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Nothing asks for a refresh after this: closing the sheet alone has to make the tab read the
    // combination again.
    toggleCombination = QStringLiteral("Shift+Super+R");  // changed in the sheet
    sheet->reject();
    // The controller's state and the dialog have to be cleared together, and already when reject
    // returns.
    EXPECT_FALSE(tab->controller().sheet());
    EXPECT_EQ(tab->sheetDialog(), nullptr);
    EXPECT_EQ(tab->findChildren<QLabel*>(QStringLiteral("shortcutText")).value(0)->text(), QStringLiteral("Shift+Super+R"));
}

// Where the desktop holds no key for a shortcut, its badge goes; a key
// taken later brings it back.
TEST_F(ScreenScreenTest, AShortcutBadgeWithoutAKeyIsHidden) {
    const auto badges = tab->findChildren<QWidget*>(QStringLiteral("shortcutHint"));
    ASSERT_EQ(badges.size(), 2);
    EXPECT_TRUE(badges[0]->isVisibleTo(&window));
    toggleCombination.clear();
    // The tab only asks for its hints and is not told when one changes, so every change outside
    // the sheet needs this call.
    tab->refreshHints();
    EXPECT_FALSE(badges[0]->isVisibleTo(&window));
    // Each badge depends on its own hint: losing the first key leaves the region's badge in place.
    EXPECT_TRUE(badges[1]->isVisibleTo(&window));
    toggleCombination = QStringLiteral("Ctrl+Alt+R");
    tab->refreshHints();
    EXPECT_TRUE(badges[0]->isVisibleTo(&window));
}

TEST_F(ScreenScreenTest, TheSavedCardEditsAndCloses) {
    const CapturedAsset movie = writeMovie();
    // Emitted by hand, as if the recording had ended without a click on the tab. That way brings
    // both the saved card and a message.
    Q_EMIT recorder.stoppedByItself({}, movie);
    ASSERT_TRUE(spinUntil([this] { return shown("savedCard"); }));
    // In decimal units with one digit, 2048 bytes are 2.0 kB. The text is built with the same
    // locale call, so the test holds under any locale.
    EXPECT_EQ(label("savedSize"), QLocale().formattedDataSize(2048, 1, QLocale::DataSizeSIFormat));
    EXPECT_TRUE(shown("message"));

    QTest::mouseClick(find<QAbstractButton>("editButton"), Qt::LeftButton);
    EXPECT_EQ(edited, std::vector<QString>{movie.url});
    ASSERT_NE(tab->sheetDialog(), nullptr);
    // The sheet is closed first, because it would otherwise still be open over the card whose
    // button comes next.
    tab->sheetDialog()->accept();

    QTest::mouseClick(find<QAbstractButton>("closeCardButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return !shown("savedCard"); }));
    // Closing by hand has to stop the timer too, or it would still fire for a card that is gone.
    EXPECT_FALSE(tab->controller().isCardTimerRunning());
}

}  // namespace

namespace {

// A change of appearance while the tab is shown reaches every text on it:
// each label ends in the new scheme's colour, none in the old one's.
TEST_F(ScreenScreenTest, EveryTextFollowsAChangeOfAppearance) {
    // Goes to dark twice, so the second time starts from a light scheme that was itself set while
    // the tab was showing.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "to dark" : "to light");
        Palette::setColorScheme(scheme);
        QCoreApplication::processEvents();
        // The second turn takes care of events that were posted while the first one was handled.
        QCoreApplication::processEvents();
        // The message label is looked up whether or not it is shown, so hidden text must be
        // recoloured as well.
        const std::pair<const char*, AdaptiveColor> texts[]{
            {"recordTitle", Palette::chrome()}, {"recordSubtitle", Palette::dim()}, {"message", Palette::dim()}};
        for (const auto& [name, ink] : texts) {
            const auto* text = find<QLabel>(QString::fromLatin1(name));
            ASSERT_NE(text, nullptr) << name;
            EXPECT_EQ(text->palette().color(QPalette::WindowText), ink.resolved(scheme)) << name;
        }
    }
    picture(QStringLiteral("dark"));
    // The scheme is shared by the whole process, so it is set back to light for the tests that run
    // after this one.
    Palette::setColorScheme(ColorScheme::light);
}

}  // namespace
