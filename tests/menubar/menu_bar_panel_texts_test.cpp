// The texts of the tray panel, worked out from the models' values.
#include "menubar/menu_bar_panel.h"

#include <gtest/gtest.h>

namespace {

// Checks the panel's static text functions against tables of inputs and expected texts, without
// models or a window. The functions get their values as arguments, the current time included, so
// the results do not depend on when the test runs. Tables whose texts hold an ellipsis are decoded
// as UTF-8, the plain ones as Latin-1.
TEST(MenuBarPanelTexts, AgesReadInTheLargestWholeUnit) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    const struct {
        qint64 age;
        const char* text;
    } cases[] = {
        {0, "just now"},      {59, "just now"},     {-3600, "just now"},  // a date in the future
        {60, "1m ago"},       {3599, "59m ago"},    {3600, "1h ago"},
        {86399, "23h ago"},   {86400, "1d ago"},    {3 * 86400 + 5, "3d ago"},
    };
    for (const auto& each : cases) {
        // The age is taken off now, so -3600 gives a date an hour ahead. Units are cut, not
        // rounded: 86399 seconds is one short of a day and still reads 23h.
        EXPECT_EQ(MenuBarPanel::relative(now.addSecs(-each.age), now), QLatin1String(each.text)) << each.age;
    }
}

TEST(MenuBarPanelTexts, TheClockCountsMinutesWithoutHours) {
    const struct {
        double elapsed;
        const char* text;
    } cases[] = {{0, "0:00"}, {7, "0:07"}, {7.9, "0:07"}, {60, "1:00"}, {3665, "61:05"}};
    // Fractions of a second are dropped, so 7.9 reads 0:07. Minutes run past the hour: 3665 is 61
    // times 60 plus 5.
    for (const auto& each : cases) EXPECT_EQ(MenuBarPanel::clock(each.elapsed), QLatin1String(each.text));
}

TEST(MenuBarPanelTexts, TheTimedRowTakesTheSelfTimerOrFive) {
    const struct {
        qint64 timer;
        int seconds;
        const char* label;
    } cases[] = {{0, 5, "5s"}, {-1, 5, "5s"}, {3, 3, "3s"}, {10, 10, "10s"}};
    // Number and label are checked side by side because they must agree: the row would otherwise
    // promise another wait than the one it starts.
    for (const auto& each : cases) {
        EXPECT_EQ(MenuBarPanel::timedSeconds(each.timer), each.seconds);
        EXPECT_EQ(MenuBarPanel::timerLabel(each.timer), QLatin1String(each.label));
    }
}

TEST(MenuBarPanelTexts, TheStatusLineFollowsItsPriority) {
    using Kind = CaptureStatus::Kind;
    // Each of the first rows leaves the lower causes set, so the text shows which one wins:
    // countdown, then recording, then the camera.
    const struct {
        int countdown;
        bool recording;
        Kind camera;
        const char* text;
    } cases[] = {
        {3, true, Kind::running, "Counting down…"},
        {0, true, Kind::running, "Recording the screen"},
        {0, false, Kind::running, "Camera ready"},
        {0, false, Kind::searching, "Looking for a camera…"},
        {0, false, Kind::idle, "No camera"},
        {0, false, Kind::denied, "No camera"},
        {0, false, Kind::noCamera, "No camera"},
        {0, false, Kind::failed, "No camera"},
    };
    for (const auto& each : cases) {
        // The connected argument is left at its default, under which an idle camera reads as
        // missing.
        EXPECT_EQ(MenuBarPanel::statusLine(each.countdown, each.recording, each.camera), QString::fromUtf8(each.text))
            << each.text;
    }
}

// A camera that is connected but switched off is not "No camera".
TEST(MenuBarPanelTexts, AConnectedCameraThatIsOffIsNotMissing) {
    using Kind = CaptureStatus::Kind;
    // The flag changes the text only for idle in these rows; denied and failed stay "No camera"
    // even when connected.
    const struct {
        Kind camera;
        bool connected;
        const char* text;
    } cases[] = {
        {Kind::idle, true, "Camera off"},   {Kind::idle, false, "No camera"},
        {Kind::running, true, "Camera ready"}, {Kind::denied, true, "No camera"},
        {Kind::failed, true, "No camera"},  {Kind::noCamera, false, "No camera"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(MenuBarPanel::statusLine(0, false, each.camera, each.connected), QString::fromUtf8(each.text))
            << each.text << " connected " << each.connected;
    }
}

}  // namespace
