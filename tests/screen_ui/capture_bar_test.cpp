// The capture bar, offscreen: its modes, showing and hiding, Esc, the main
// button's work and the Options switches.
#include "core/app_commands.h"
#include "panels_rig.h"
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "screen_ui/capture_bar.h"
#include "ui/controls/capsule_button.h"
#include "screen_ui/capture_bar_controller.h"
#include "screen_ui/shot_panel_geometry.h"
#include "support/await_future.h"
#include "support/fakes/fake_region_picker.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/quiet_period.h"
#include "ui/sheets/floating_panel.h"
#include "ui/sheets/popover.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Mode = CaptureBar::Mode;

TEST(CaptureBarMode, TheSevenModesByRawValueAndGroup) {
    const struct {
        Mode mode;
        const char* raw;
        bool records;
    } cases[] = {
        {Mode::shotDisplay, "shotDisplay", false},     {Mode::shotWindow, "shotWindow", false},
        {Mode::shotRegion, "shotRegion", false},       {Mode::shotScrolling, "shotScrolling", false},
        {Mode::recordDisplay, "recordDisplay", true},  {Mode::recordWindow, "recordWindow", true},
        {Mode::recordRegion, "recordRegion", true},
    };
    // The table must be as long as kAllModes: a mode added to the bar fails here until it has a
    // row, and at(i) below stays in range.
    ASSERT_EQ(std::size(cases), CaptureBar::kAllModes.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& each = cases[i];
        EXPECT_EQ(CaptureBar::kAllModes.at(i), each.mode) << "declaration order";
        EXPECT_EQ(CaptureBar::rawValue(each.mode), QString::fromLatin1(each.raw));
        // The raw value must lead back to the mode it came from, so that a mode written down as
        // text can be read again.
        EXPECT_EQ(CaptureBar::modeFromRaw(QString::fromLatin1(each.raw)), each.mode);
        EXPECT_EQ(CaptureBar::isRecordMode(each.mode), each.records) << each.raw;
        EXPECT_FALSE(CaptureBar::help(each.mode).isEmpty());
    }
    // Names that come close must give no mode: a mere beginning of one, and two that differ from a
    // real one in capitals alone. The match is exact.
    for (const char* other : {"shot", "", "ShotRegion", "recordregion"}) {
        EXPECT_EQ(CaptureBar::modeFromRaw(QString::fromLatin1(other)), std::nullopt) << other;
    }
}

// A capture bar over a test engine and recorder. The order of the members matters: bar_ is built
// from references to the engine, the recorder, the preferences and the commands, so it comes last
// and is destroyed first.
class CaptureBarTest : public ::testing::Test {
protected:
    CaptureBarTest() {
        auto picker = std::make_unique<FakeRegionPicker>();
        // The engine takes the picker over, so a plain pointer is kept for looking at its picks.
        // It is good for as long as the engine keeps this picker.
        picker_ = picker.get();
        rig_.engine.setPicker(std::move(picker));
    }

    // At scale 0 the scaled delays take no time. It stands first so that it already holds while
    // the other members are built.
    ScopedTimeScale time_{0};
    PanelsRig rig_;
    SystemScreenRecorder systemScreen_;
    ScreenRecorder& recorder_ = systemScreen_.recorder;
    AppCommands commands_;
    FakeRegionPicker* picker_ = nullptr;
    // The pointer is fixed at (100, 100), so the screen the bar chooses does not depend on where
    // the real pointer is.
    CaptureBarController bar_{rig_.engine, recorder_, rig_.preferences, commands_,
                              {.pointer = [] { return QPoint(100, 100); }, .session = WindowSession::x11}};
};

TEST_F(CaptureBarTest, ItShowsOnceCentredAboveTheBottomAndARecordingTakesItAway) {
    bar_.show();
    FloatingPanel* panel = bar_.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const QRect visible = QGuiApplication::screenAt(QPoint(100, 100))->availableGeometry();
    EXPECT_EQ(panel->pos(), ShotPanelGeometry::captureBarOrigin(QSizeF(panel->size()), QRectF(visible)).toPoint());
    // QRect::bottom() is the last row inside, so 1 is added to get the edge below it. With an
    // available area ending at edge 800, the panel must end at 708, 92 pixels higher.
    EXPECT_EQ(panel->geometry().bottom() + 1, visible.bottom() + 1 - 92);

    // The panel is nudged off its computed place, so that a second show() that placed it again
    // would be noticed.
    panel->move(panel->pos() + QPoint(3, 3));
    bar_.show();
    EXPECT_EQ(bar_.panel(), panel) << "no second panel";
    EXPECT_EQ(panel->pos(), ShotPanelGeometry::captureBarOrigin(QSizeF(panel->size()), QRectF(visible)).toPoint() +
                                QPoint(3, 3))
        << "no move";

    // The signal is sent by hand and no recording runs: the bar must act on the recorder's
    // announcement alone.
    Q_EMIT recorder_.isRecordingChanged(true);
    ASSERT_TRUE(spinUntil([&] { return !bar_.hasPanel(); }));
    Q_EMIT recorder_.isRecordingChanged(false);
    // Work queued by the signal gets its turn before the check, or a bar that came back a moment
    // later would be missed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar_.hasPanel()) << "a recording that stops does not bring it back";
}

TEST_F(CaptureBarTest, EscHidesTheBarAndIsSwallowedOtherKeysPass) {
    bar_.show();
    ASSERT_TRUE(bar_.hasPanel());

    // Notes the key presses that get as far as the target. It returns false, so it never stops one
    // itself, and a key missing from the list was swallowed earlier.
    struct KeySeen : QObject {
        QList<int> keys;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress) keys.append(static_cast<QKeyEvent*>(event)->key());
            return false;
        }
    } seen;
    // This widget has nothing to do with the bar, so Esc must be caught for the whole application
    // and not just in the bar's own window.
    QWidget target;
    target.installEventFilter(&seen);
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    }
    // A passes through and Esc does not, though both were sent the same way.
    EXPECT_EQ(seen.keys, QList<int>{Qt::Key_A});
    EXPECT_FALSE(bar_.hasPanel());

    // Hidden, Esc is the application's again.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &again);
    EXPECT_EQ(seen.keys, (QList<int>{Qt::Key_A, Qt::Key_Escape}));
}

// Escape closes what is uppermost: an open Options menu first, the bar
// only with the next press.
TEST_F(CaptureBarTest, EscInTheOptionsMenuClosesTheMenuNotTheBar) {
    bar_.show();
    bar_.bar()->toggleOptions();
    ASSERT_NE(bar_.bar()->optionsPopover(), nullptr);
    ASSERT_TRUE(bar_.bar()->optionsPopover()->isOpen());
    QWidget target;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &escape);
    EXPECT_TRUE(bar_.hasPanel()) << "the bar stays";
    // Closing may destroy the popover or just hide it, and either will do.
    EXPECT_TRUE(!bar_.bar()->optionsPopover() || !bar_.bar()->optionsPopover()->isOpen());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &again);
    EXPECT_FALSE(bar_.hasPanel());
}

// The bar never takes the focus: its tools' tooltips show all the same.
TEST_F(CaptureBarTest, EveryToolHasATooltipThatShowsWithoutFocus) {
    bar_.show();
    // Qt shows tooltips in active windows unless this attribute is set, and a bar without the
    // focus is not active.
    EXPECT_TRUE(bar_.panel()->testAttribute(Qt::WA_AlwaysShowToolTips));
    for (const Mode mode : CaptureBar::kAllModes) EXPECT_FALSE(bar_.bar()->modeButton(mode)->toolTip().isEmpty());
    EXPECT_FALSE(bar_.bar()->closeButton()->toolTip().isEmpty());
}

// Where the session cannot take a window (no window list, no window picker;
// a desktop that shares no single window), those kinds are off and say why;
// chosen anyway (kept from an earlier bar), the main button is off too.
TEST(CaptureBarUnavailableModes, AWindowTheSessionCannotTakeIsMarkedWithItsReason) {
    PanelsRig rig;
    // Screenshots and recordings learn about windows from different places: the two flags here
    // serve the screenshot modes, and streams->windows below serves the recording ones. Each has
    // to be turned off for its own button to go off.
    rig.screen.windowsListed = false;
    rig.screen.windowsPicked = false;
    QTemporaryDir folder;
    RecorderOverFakes recording(folder.path());
    recording.streams->windows = ScreenStreamSource::WindowChoice::none;
    // The recorder is given time to take in the changed window choice before a bar is built from
    // it.
    awaitFuture(recording.recorder->refreshDisplays());
    AppCommands commands;
    CaptureBarController controller(rig.engine, *recording.recorder, rig.preferences, commands,
                                    {.pointer = [] { return QPoint(100, 100); }, .session = WindowSession::x11});
    // The mode is set before there is a bar, as one kept from earlier would be. It must be
    // accepted even though it cannot be used now.
    controller.setMode(Mode::recordWindow);
    controller.show();
    CaptureBar* bar = controller.bar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        Mode mode;
        std::optional<QString> why;
    };
    // why drives both checks: a reason means the button is off and its tooltip holds that text,
    // none means it is on.
    for (const Case& test : {Case{Mode::shotWindow, ScreenCaptureError::windowsNeedX11().errorDescription()},
                             Case{Mode::recordWindow, ScreenRecorderError::noWindowSharing().errorDescription()},
                             Case{Mode::shotDisplay, std::nullopt}, Case{Mode::shotRegion, std::nullopt},
                             Case{Mode::recordDisplay, std::nullopt}, Case{Mode::recordRegion, std::nullopt}}) {
        const QAbstractButton* button = bar->modeButton(test.mode);
        EXPECT_EQ(button->isEnabled(), !test.why) << qPrintable(CaptureBar::rawValue(test.mode));
        // The reason is added after the usual help and does not replace it, so the tooltip still
        // says what the tool is for.
        EXPECT_TRUE(button->toolTip().startsWith(CaptureBar::help(test.mode)));
        if (test.why) {
            EXPECT_TRUE(button->toolTip().contains(*test.why)) << qPrintable(button->toolTip());
        }
    }
    EXPECT_FALSE(bar->mainButton()->isEnabled()) << "the chosen kind cannot be taken";
    // The main button follows the chosen mode, so choosing one that works must turn it on again
    // without a new bar.
    QTest::mouseClick(bar->modeButton(Mode::recordDisplay), Qt::LeftButton);
    EXPECT_TRUE(bar->mainButton()->isEnabled());

    // A desktop that lets the user pick the window offers both.
    rig.screen.windowsPicked = true;
    recording.streams->windows = ScreenStreamSource::WindowChoice::pickedByDesktop;
    awaitFuture(recording.recorder->refreshDisplays());
    // The modes are checked on a bar shown afresh after the change. It is fetched again from the
    // controller, because the earlier pointer may not outlive hide().
    controller.hide();
    controller.show();
    EXPECT_TRUE(controller.bar()->modeButton(Mode::shotWindow)->isEnabled());
    EXPECT_TRUE(controller.bar()->modeButton(Mode::recordWindow)->isEnabled());
}

TEST_F(CaptureBarTest, RecordingTheDisplaySetsTheTargetThenPostsTheToggleAfterTheBarIsGone) {
    // This replaces the fixture's scale of 0, under which the pause between hiding the bar and
    // posting could not be measured.
    const ScopedTimeScale time(0.2);  // 0.12 s take 24 ms
    // Starting from another target makes the change to the display visible at the end.
    recorder_.setTarget(ScreenRecorder::Target::region);
    QSignalSpy posted(&commands_, &AppCommands::posted);
    bar_.show();
    QAbstractButton* mode = bar_.bar()->modeButton(Mode::recordDisplay);
    mode->click();
    EXPECT_EQ(bar_.mode(), Mode::recordDisplay);
    EXPECT_EQ(bar_.bar()->mainButton()->text(), QStringLiteral("Record"));
    EXPECT_TRUE(posted.isEmpty()) << "selecting starts nothing";

    QElapsedTimer clock;
    clock.start();
    // The event loop does not run between this click and the two checks after it. The bar must
    // therefore be gone by the time click() returns, while the command is still to come.
    bar_.bar()->mainButton()->click();
    EXPECT_FALSE(bar_.hasPanel()) << "the bar goes first";
    EXPECT_TRUE(posted.isEmpty());
    ASSERT_TRUE(posted.wait(30000));
    // The clock was started before the click, so it covers at least the whole pause: 0.12 s at
    // scale 0.2 is 24 ms. That pause gives the bar time to leave the screen before recording
    // starts.
    EXPECT_GE(clock.elapsed(), TimeScale::milliseconds(0.12));
    EXPECT_EQ(recorder_.target(), ScreenRecorder::Target::display);
    // Waiting on after the first post would catch a second one that came late.
    EXPECT_TRUE(staysTrueFor([&] { return posted.size() == 1; }, 0.2)) << "posted once";
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first().toString(), QStringLiteral("orlune.toggleRecording"));
}

TEST_F(CaptureBarTest, RecordingARegionPostsOnlyItsCommand) {
    // The target starts as a window and must still be one at the end: unlike the display mode,
    // this mode leaves the recorder's target alone.
    recorder_.setTarget(ScreenRecorder::Target::window);
    QSignalSpy posted(&commands_, &AppCommands::posted);
    bar_.setMode(Mode::recordRegion);
    bar_.show();
    bar_.bar()->mainButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !posted.isEmpty(); }));
    // One more turn of the event loop lets a second command show itself before the count is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first().toString(), QStringLiteral("orlune.recordRegion"));
    EXPECT_EQ(recorder_.target(), ScreenRecorder::Target::window);
}

TEST_F(CaptureBarTest, ShotModesGoToTheEngine) {
    // One shown window, so that a window shot has something to take.
    ShareableWindow window;
    window.windowID = 77;
    window.title = QStringLiteral("Notes");
    window.applicationName = QStringLiteral("Editor");
    window.pixels = QRect(40, 40, 400, 300);
    window.frame = QRectF(40, 40, 400, 300);
    window.onScreen = true;
    rig_.screen.windows = {window};
    // What the engine was asked to do, told apart by what it asked of the screen and the picker.
    const auto engineCall = [&]() -> QString {
        if (!picker_->picks.empty()) {
            const FakeRegionPicker::Pick& pick = picker_->picks.front();
            if (pick.confirm == RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")) && !pick.frozen) {
                return QStringLiteral("scrolling pick");
            }
            if (pick.confirm == RegionPicking::Confirmation::onRelease()) return QStringLiteral("region pick");
            return QStringLiteral("other pick");
        }
        if (const auto windows = rig_.screen.windowGrabs(); !windows.empty())
            return QStringLiteral("window grab of %1").arg(windows.front());
        if (!rig_.screen.grabs().empty()) return QStringLiteral("display grab");
        return {};
    };
    const struct {
        Mode mode;
        const char* call;
    } cases[] = {
        {Mode::shotDisplay, "display grab"},
        {Mode::shotWindow, "window grab of 77"},
        {Mode::shotRegion, "region pick"},
        {Mode::shotScrolling, "scrolling pick"},
    };
    for (const auto& each : cases) {
        const QString mode = CaptureBar::rawValue(each.mode);
        // Traces of the last pass are cleared first, since engineCall would otherwise report them
        // at once. The region pass, for one, leaves a pick unanswered, and it is ended here with
        // no region before the scrolling pass begins.
        picker_->finish(std::nullopt);
        picker_->picks.clear();
        rig_.screen.forgetGrabs();
        bar_.show();
        ASSERT_TRUE(bar_.hasPanel()) << mode.toStdString();
        bar_.bar()->modeButton(each.mode)->click();
        EXPECT_EQ(bar_.bar()->mainButton()->text(), QStringLiteral("Capture")) << mode.toStdString();
        bar_.bar()->mainButton()->click();
        EXPECT_FALSE(bar_.hasPanel()) << mode.toStdString();
        // The bar is already hidden when the click returns, but the request to the engine may
        // follow later, so it is waited for.
        ASSERT_TRUE(spinUntil([&] { return !engineCall().isEmpty(); })) << mode.toStdString();
        EXPECT_EQ(engineCall().toStdString(), each.call) << mode.toStdString();
        // These two modes end in a shot without further input, while the others stop at the
        // picker. The shot is dismissed so that the list is empty again: left there by the display
        // pass, it would satisfy the window pass's wait before that shot had arrived.
        if (each.mode == Mode::shotDisplay || each.mode == Mode::shotWindow) {
            ASSERT_TRUE(spinUntil([&] { return !rig_.engine.shots().isEmpty(); })) << mode.toStdString();
            rig_.engine.dismiss(rig_.engine.shots().last());
        }
    }
}

TEST_F(CaptureBarTest, TheModeOutlivesHidingAndTheSwitchesWriteAtOnce) {
    // A new controller starts with the region shot, so the mode found after reopening can only
    // come from the click below.
    EXPECT_EQ(bar_.mode(), Mode::shotRegion);
    bar_.show();
    bar_.bar()->modeButton(Mode::recordWindow)->click();
    // The bar is closed with its own button here, and the mode must survive that, since the
    // controller keeps it and not the panel.
    QTest::mouseClick(bar_.bar()->closeButton(), Qt::LeftButton);
    ASSERT_FALSE(bar_.hasPanel());
    bar_.show();
    EXPECT_EQ(bar_.mode(), Mode::recordWindow);
    EXPECT_EQ(bar_.bar()->mainButton()->text(), QStringLiteral("Record"));

    bar_.bar()->toggleOptions();
    Popover* popover = bar_.bar()->optionsPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isOpen());
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    // The starting values are read and not assumed, so each switch is tested by whether it flips
    // its setting, whatever the default is.
    const bool audio = recorder_.includesAudio();
    const bool cursor = recorder_.showsCursor();
    const bool clipboard = rig_.preferences.screenshotCopiesToClipboard();
    const bool photos = rig_.preferences.screenshotsGoToPhotos();
    // The switches are looked up by their visible titles, so changing a title breaks this test.
    // The first two belong to the preferences, the last two to the recorder.
    for (const char* title : {"Copy to the clipboard", "Add to Photos", "Record system audio", "Show the pointer"}) {
        QCheckBox* box = bar_.bar()->optionSwitch(QString::fromLatin1(title));
        ASSERT_NE(box, nullptr) << title;
        box->click();
    }
    // The menu is still open and nothing has been confirmed, so the values must have been written
    // by the clicks themselves.
    EXPECT_EQ(recorder_.includesAudio(), !audio);
    EXPECT_EQ(recorder_.showsCursor(), !cursor);
    EXPECT_EQ(rig_.preferences.screenshotCopiesToClipboard(), !clipboard);
    EXPECT_EQ(rig_.preferences.screenshotsGoToPhotos(), !photos);
}

}  // namespace
