/*
 * Drives a MoviePlayer, and a VideoPlayerWidget on top of it, with a real clip that ffmpeg writes
 * into a temporary folder before each test. Frames, positions and durations arrive after the call
 * that asks for them, so the tests make a call, spin until the result shows and only then check
 * it. The state, in contrast, is read straight after load(), play() and pause(). A player goes
 * from empty to paused on load, between paused and playing from there, and back to empty on
 * clear() or a failed load. Where no clip can be written, every test here is skipped.
 */
#include "media/movies/movie_player.h"

#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "ui/controls/video_player_widget.h"
#include "ui/painting/palette.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSlider>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A 2 s H.264 + AAC clip, written with the ffmpeg command-line tool.
QString writeClip(const QTemporaryDir& folder) {
    // An empty result stands for each way this can fail: no ffmpeg on the path, a run that does
    // not finish, or a non-zero exit code. SetUp() turns it into a skip.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) return {};
    const QString path = folder.filePath(QStringLiteral("Orlune-1.mp4"));
    QProcess process;
    // Both lavfi inputs generate without end, so "-t 2" is what ends the file. testsrc delivers
    // RGB; "yuv420p" keeps libx264 from choosing a 4:4:4 format that many decoders do not take.
    process.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                           "sine=frequency=440", "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return path;
}

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = writeClip(folder);
        if (clip.isEmpty()) GTEST_SKIP() << "ffmpeg could not write the clip";
    }
    // Removes the folder and the clip when the fixture goes. The players are locals of the test
    // bodies, so they are gone before their file is.
    QTemporaryDir folder;
    QString clip;
};

TEST_F(MoviePlayerTest, LoadShowsTheFirstFrameAndWaits) {
    MoviePlayer player;
    player.load(clip);
    EXPECT_EQ(player.state(), MoviePlayer::State::paused);
    ASSERT_TRUE(spinUntil([&] { return !player.frame().isNull(); })) << player.errorMessage().toStdString();
    EXPECT_EQ(player.frame().size(), QSize(320, 240));
    // The condition is the unwanted event: any position other than 0 within the 500 ms means that
    // load() started playback.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(500), [&] { return player.position() != 0; }))
        << "a loaded movie does not play";
    EXPECT_EQ(player.position(), 0);
    // The length may be known later than the first frame, so it is waited for. The bounds leave
    // room around 2000 ms because AAC is stored in whole frames and the sound need not end exactly
    // with the picture.
    EXPECT_TRUE(spinUntil([&] { return player.duration() > 1900; }));
    EXPECT_LT(player.duration(), 2200);
}

TEST_F(MoviePlayerTest, PlaysPausesSeeksAndClears) {
    MoviePlayer player;
    player.load(clip);
    ASSERT_TRUE(spinUntil([&] { return !player.frame().isNull(); }));
    player.play();  // with or without a sound server
    EXPECT_EQ(player.state(), MoviePlayer::State::playing);
    EXPECT_TRUE(spinUntil([&] { return player.position() > 300; })) << player.errorMessage().toStdString();
    player.pause();
    EXPECT_EQ(player.state(), MoviePlayer::State::paused);
    player.seek(1500);
    // The player is paused somewhere past 300 ms, so only the seek can bring it to 1000. The bound
    // lies below the requested 1500 to allow a seek that lands early.
    EXPECT_TRUE(spinUntil([&] { return player.position() >= 1000; }));

    // Made before play(), so the signal cannot slip past. About half a second of the clip is left
    // after the seek; 30 s is only the limit for a slow machine.
    QSignalSpy finished(&player, &MoviePlayer::finished);
    player.play();
    EXPECT_TRUE(finished.wait(30000));
    EXPECT_EQ(player.state(), MoviePlayer::State::paused);

    player.clear();
    EXPECT_EQ(player.state(), MoviePlayer::State::empty);
    EXPECT_TRUE(player.isPipelineNull());
    EXPECT_TRUE(player.frame().isNull());
    EXPECT_TRUE(player.path().isEmpty());
}

TEST_F(MoviePlayerTest, ABrokenFileGivesAMessageNotACrash) {
    const QString broken = folder.filePath(QStringLiteral("Orlune-2.mov"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie at all");
    file.close();
    MoviePlayer player;
    QSignalSpy failed(&player, &MoviePlayer::errorOccurred);
    player.load(broken);
    // load() may report the failure before it returns or later from the event loop. wait() sees
    // only signals emitted after it is called, so the count is looked at first.
    ASSERT_TRUE(failed.count() > 0 || failed.wait(30000));
    EXPECT_FALSE(player.errorMessage().isEmpty());
    EXPECT_EQ(player.state(), MoviePlayer::State::empty);
    player.play();  // nothing to play: no effect
    EXPECT_EQ(player.state(), MoviePlayer::State::empty);
}

TEST_F(MoviePlayerTest, TheWidgetPaintsTheFrameWithItsControls) {
    MoviePlayer player;
    VideoPlayerWidget view(player);
    // 400x300 has the clip's own 4:3 shape, so the point (200, 100) read below lies well inside
    // the fitted picture, on its middle column and above its centre.
    view.resize(400, 300);
    view.show();
    player.load(clip);
    ASSERT_TRUE(spinUntil([&] { return !player.frame().isNull(); }));
    // testsrc's picture is colourful; the black around a fitted frame is not.
    EXPECT_TRUE(spinUntil([&] { return view.grab().toImage().pixelColor(200, 100) != QColor(Qt::black); }))
        << "the frame is painted";
    // Times are in milliseconds and shown in whole seconds: 65'400 is 65 s, so "1:05", and the
    // remaining 400 ms do not show.
    EXPECT_EQ(VideoPlayerWidget::timeText(0, 2000), "0:00 / 0:02");
    EXPECT_EQ(VideoPlayerWidget::timeText(65'400, 125'000), "1:05 / 2:05");
    view.playButton()->click();
    EXPECT_EQ(player.state(), MoviePlayer::State::playing);
    view.playButton()->click();
    EXPECT_EQ(player.state(), MoviePlayer::State::paused);
}

// The scrubber's played part is drawn in the accent the user chose, and
// follows a change of it, not in the toolkit's own highlight.
TEST_F(MoviePlayerTest, TheScrubberPlaysInTheAccent) {
    // The accent is set for the whole process, so it has to be put back for later tests, also when
    // an ASSERT leaves this one early.
    const auto restore = qScopeGuard([] { Palette::setAccentSettings(AccentChoice::orlune, std::nullopt); });
    MoviePlayer player;
    VideoPlayerWidget view(player);
    view.resize(400, 300);
    view.show();
    player.load(clip);
    // Half of an unknown duration would be 0, which leaves the scrubber without a played part to
    // look at.
    ASSERT_TRUE(spinUntil([&] { return player.duration() > 0; }));
    player.seek(player.duration() / 2);
    ASSERT_TRUE(spinUntil([&] { return view.scrubber()->value() > 0; }));
    for (const QString& accent : {QStringLiteral("#30D158"), QStringLiteral("#FF375F")}) {
        SCOPED_TRACE(accent.toStdString());
        // The same widget is kept for both colours, so the second round shows that a scrubber
        // already on screen follows the change.
        Palette::setAccentSettings(AccentChoice::custom, accent);
        const QColor wanted(accent);
        const QImage drawn = view.scrubber()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The style shades the groove: pixels of the accent's hue, strongly coloured.
        int near = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                const int gap = std::abs(pixel.hsvHue() - wanted.hsvHue());
                // Hue is a circle of 360 degrees, and greys report -1. #FF375F has hue 348: a
                // pixel of hue 0 is 348 away by subtraction but 12 the other way round, so it
                // still counts.
                if (pixel.hsvHue() >= 0 && std::min(gap, 360 - gap) <= 12 && pixel.hsvSaturation() >= 120) ++near;
            }
        EXPECT_GE(near, 20) << "the played part of the groove in the accent";
    }
}

}  // namespace
