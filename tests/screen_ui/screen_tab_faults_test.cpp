// Faults a new user met in the screen tab: the start/stop row named a region
// (and a window) recording "Recording the screen", and it offered to record
// "The selected window" with no window selected.
#include "screen_tab_rig.h"
#include "screen_ui/screen_screen.h"
#include "screen_ui/screen_tab_texts.h"
#include "support/spin_until.h"
#include "support/widget_pictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Target = ScreenRecorder::Target;

ShareableWindow listedWindow(uint32_t id) {
    ShareableWindow window;
    window.windowID = id;
    window.title = QStringLiteral("Notes %1").arg(id);
    window.applicationName = QStringLiteral("Editor");
    window.pixels = QRect(0, 0, 640, 480);
    window.frame = QRectF(0, 0, 640, 480);
    window.onScreen = true;
    return window;
}

TEST(ScreenTabFaultTexts, ARecordingIsNamedByWhatItRecords) {
    struct Case {
        Target target;
        QString expected;
    };
    const std::vector<Case> cases{
        {Target::display, "Recording the screen"},
        {Target::window, "Recording a window"},
        {Target::region, "Recording a region"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenTabTexts::subtitle(true, c.target, 2, false), c.expected)
            << ScreenRecorder::rawValue(c.target).toStdString();
        EXPECT_EQ(ScreenTabTexts::subtitle(true, c.target, 2, true), QStringLiteral("The status icon shows the recording"));
    }
}

TEST(ScreenTabFaultTexts, AWindowRecordingStartsOnlyWithAListedWindowSelected) {
    const std::vector<ShareableWindow> windows{listedWindow(7), listedWindow(8)};
    struct Case {
        bool recording;
        Target target;
        std::optional<uint32_t> selected;
        std::vector<ShareableWindow> windows;
        bool canToggle;
    };
    const std::vector<Case> cases{
        {false, Target::window, std::nullopt, windows, false},
        {false, Target::window, 8, windows, true},
        {false, Target::window, 9, windows, false},  // a window that has gone
        {false, Target::window, 8, {}, false},
        {false, Target::display, std::nullopt, {}, true},
        {false, Target::region, std::nullopt, {}, true},
        {true, Target::window, std::nullopt, {}, true},  // a recording can always be stopped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenTabTexts::canToggle(c.recording, c.target, c.selected, c.windows), c.canToggle)
            << c.recording << " " << ScreenRecorder::rawValue(c.target).toStdString() << " "
            << (c.selected ? int(*c.selected) : -1) << " " << c.windows.size();
    }
}

// Where the desktop picks the window (a Wayland session's portal), nothing
// is listed and the recording may start; where it shares no single window,
// the row says so and stays off. The list never asks to open a window and
// refresh where no window will ever be listed.
TEST(ScreenTabFaultTexts, AWindowTheDesktopPicksStartsWithoutAListAndOneItCannotShareNever) {
    using Choice = ScreenStreamSource::WindowChoice;
    struct Case {
        Choice choice;
        bool canToggle;
        const char* note;
    };
    for (const Case& c : {Case{Choice::listed, false, "No windows found. Open the window you want to record, then refresh."},
                          Case{Choice::pickedByDesktop, true,
                               "The desktop asks which window to record when the recording starts."},
                          Case{Choice::none, false,
                               "This desktop shares whole screens only, not single windows. Record the screen or a "
                               "region instead."}}) {
        EXPECT_EQ(ScreenTabTexts::canToggle(false, Target::window, std::nullopt, {}, c.choice), c.canToggle)
            << int(c.choice);
        EXPECT_TRUE(ScreenTabTexts::canToggle(false, Target::region, std::nullopt, {}, c.choice)) << int(c.choice);
        EXPECT_TRUE(ScreenTabTexts::canToggle(true, Target::window, std::nullopt, {}, c.choice)) << int(c.choice);
        EXPECT_EQ(ScreenTabTexts::noWindowsListed(c.choice), QString::fromUtf8(c.note));
    }
}

class ScreenTabFaults : public ::testing::Test, public ScreenTabRig {
protected:
    ScreenTabFaults() {
        ScreenScreen::Hooks hooks;
        hooks.toggleHint = [] { return QStringLiteral("Ctrl+Alt+R"); };
        hooks.regionHint = [] { return QStringLiteral("Ctrl+Alt+6"); };
        hooks.picker = [] { return std::make_unique<FakeRegionPicker>(); };
        hooks.nativeDialogs = false;
        tab = std::make_unique<ScreenScreen>(
            ScreenScreen::Models{recorder, gallery, library, state, thumbnails, profiles, preferences, commands, hygiene,
                                 *screens},
            std::move(hooks), &window);
        window.resize(760, 1400);
        tab->resize(window.size());
        window.show();
        // The tab's first listing reports back from the recorder's thread.
        EXPECT_TRUE(spinUntil([this] { return !recorder.availableDisplays().empty(); }));
        QCoreApplication::processEvents();
    }

    // Lists the displays and windows again and waits for the listing.
    void relist() {
        const QFuture<void> listed = recorder.refreshDisplays();
        ASSERT_TRUE(spinUntil([&] { return listed.isFinished(); }));
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        return tab->findChild<T*>(name);
    }
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    QAbstractButton* recordRow() const { return find<QAbstractButton>(QStringLiteral("recordRow")); }

    void picture(const QString& name) {
        EXPECT_TRUE(keepWidgetPicture(window, QStringLiteral("ui-faults"), QStringLiteral("screen-tab-%1.png").arg(name)));
    }

    QWidget window;
    std::unique_ptr<ScreenScreen> tab;
};

TEST_F(ScreenTabFaults, TheSelectedWindowCanBeRecordedOnlyOnceOneIsSelected) {
    // No window to choose from.
    screens->windows.clear();
    relist();
    recorder.setTarget(Target::window);
    QCoreApplication::processEvents();
    ASSERT_FALSE(recorder.selectedWindowID());
    EXPECT_EQ(label(QStringLiteral("recordSubtitle")), QStringLiteral("The selected window"));
    EXPECT_FALSE(recordRow()->isEnabled()) << "no window is selected";
    picture(QStringLiteral("no-window-selected"));
    // A click on the resting row starts nothing.
    QTest::mouseClick(recordRow(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(streams->requests.empty());

    // Windows listed: the first is chosen, and the row can start.
    screens->windows = {listedWindow(100), listedWindow(101)};
    relist();
    ASSERT_EQ(recorder.selectedWindowID(), 100u);
    EXPECT_TRUE(recordRow()->isEnabled());
    picture(QStringLiteral("window-selected"));

    // The selected window goes away: no row is ticked, and the start rests
    // until the user ticks one.
    screens->windows = {listedWindow(102)};
    relist();
    EXPECT_FALSE(recordRow()->isEnabled());
    const auto rows = find(QStringLiteral("windowPanel"))->findChildren<QAbstractButton*>(QStringLiteral("windowRow"));
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows.front(), Qt::LeftButton);
    ASSERT_EQ(recorder.selectedWindowID(), 102u);
    EXPECT_TRUE(recordRow()->isEnabled());

    // The whole screen needs no choice.
    screens->windows.clear();
    relist();
    recorder.setTarget(Target::display);
    EXPECT_TRUE(recordRow()->isEnabled());
}

TEST_F(ScreenTabFaults, ARegionRecordingSaysSoWhileItRuns) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "the status icon shows the recording here";
    recorder.regionRect = QRectF(10, 10, 200, 120);
    recorder.regionDisplayID = recorder.availableDisplays().front().number;
    recorder.setSelectedDisplayID(recorder.regionDisplayID);
    recorder.setTarget(Target::region);
    EXPECT_EQ(label(QStringLiteral("recordSubtitle")), QStringLiteral("The region you drew"));

    QTest::mouseClick(recordRow(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return recorder.isRecording(); }));
    EXPECT_EQ(label(QStringLiteral("recordSubtitle")), QStringLiteral("Recording a region"));
    EXPECT_TRUE(recordRow()->isEnabled());
    picture(QStringLiteral("recording-region"));

    streams->pushFrames(15, 30);
    QTest::mouseClick(recordRow(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return !recorder.isRecording(); }, std::chrono::seconds(30)));
}

}  // namespace
