// How the pictures of a real screen recording are spaced on the Xvfb server,
// read back with ffprobe: a changing screen gives at most one picture a frame,
// each at its own capture time; a screen that stands still is not written
// again and again.
#include "platform/x11/x11_connection.h"
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "support/await_future.h"
#include "support/media/ffprobe.h"
#include "support/spin_until.h"
#include "support/x11/x11_scene.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <iostream>

using namespace std::chrono_literals;

namespace {

class ScreenPictureTimingX11Test : public ::testing::Test {
protected:
    ScreenPictureTimingX11Test() {
        recorder_.recordingDirectory = folder_.path();
        recorder_.setIncludesAudio(false);
        recorder_.setShowsCursor(false);
        recorder_.setTarget(ScreenRecorder::Target::region);
        recorder_.regionRect = QRectF(100, 100, 320, 240);
    }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    }


    // Records `seconds` of the recording's own clock; `meanwhile` runs again
    // and again while it records.
    std::optional<Ffprobe> record(double seconds, const std::function<void()>& meanwhile) {
        if (!awaitFuture(recorder_.start())) return std::nullopt;
        EXPECT_TRUE(spinUntil([&] {
            meanwhile();
            return recorder_.elapsed() >= seconds;
        }, 60s));
        const auto movie = awaitFuture(recorder_.stop());
        if (!movie) return std::nullopt;
        return Ffprobe::read(movie->movie.url);
    }

    static void report(const char* what, const Ffprobe& probe) {
        const double span = probe.videoTimes.empty() ? 0 : probe.videoTimes.back() - probe.videoTimes.front();
        std::cout << what << ": " << probe.videoTimes.size() << " video packets in " << span << " s, intervals "
                  << probe.shortestInterval() * 1000 << " to " << probe.longestInterval() * 1000 << " ms\n";
    }

    QTemporaryDir folder_;
    SystemScreenRecorder systemScreen_;
    ScreenRecorder& recorder_ = systemScreen_.recorder;
};

TEST_F(ScreenPictureTimingX11Test, AChangingScreenGivesAtMostOnePictureAFrameAtItsCaptureTimes) {
    X11Scene scene;
    const uint32_t window = scene.addWindow({QRect(80, 80, 400, 300), QColor(200, 40, 40), QStringLiteral("Changing"), {}});
    scene.sync();
    xcb_connection_t* c = scene.connection().get();
    uint32_t shade = 0;
    const auto probe = record(3.0, [&] {
        // A new colour at every turn of the loop: far more often than 60 times a second.
        shade = (shade + 0x030507) & 0xffffff;
        xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &shade);
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        xcb_flush(c);
    });
    ASSERT_TRUE(probe) << "ffprobe reads the movie";
    report("changing screen", *probe);
    ASSERT_GE(probe->videoTimes.size(), 10u);
    EXPECT_TRUE(probe->timesRise());
    EXPECT_GE(probe->shortestInterval(), 1.0 / 60 - 1e-5);
    // Pictures on the exact grid fill the span; their times are rounded to
    // the movie's time base, so the count may exceed it by a rounding.
    const double span = probe->videoTimes.back() - probe->videoTimes.front();
    EXPECT_LE(double(probe->videoTimes.size() - 1), span * 60 + 1e-3);
    EXPECT_FALSE(probe->warnings.contains(QStringLiteral("onotonic"))) << probe->warnings.toStdString();
}

TEST_F(ScreenPictureTimingX11Test, AScreenThatStandsStillIsNotWrittenAgainAndAgain) {
    X11Scene scene;
    scene.addWindow({QRect(80, 80, 400, 300), QColor(40, 160, 40), QStringLiteral("Still"), {}});
    scene.sync();
    const auto probe = record(3.0, [] {});
    ASSERT_TRUE(probe) << "ffprobe reads the movie";
    report("still screen", *probe);
    // The first picture, one a second to keep the movie's fragments coming,
    // and the last at the stop.
    EXPECT_GE(probe->videoTimes.size(), 2u);
    EXPECT_LE(probe->videoTimes.size(), 6u);
    EXPECT_TRUE(probe->timesRise());
    EXPECT_LE(probe->longestInterval(), 1.0 + 1.0 / 30);
    EXPECT_GE(probe->videoTimes.back() - probe->videoTimes.front(), 2.8) << "the movie lasts to the stop";
}

}  // namespace
