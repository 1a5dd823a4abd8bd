// Window recordings through the desktop portal of a headless sway session
// (the fixture's desktop, whose screen-cast stand-in offers windows), read
// by the recorder in this process. The shared window is a test source whose
// pictures carry a clock of their own, a day ahead of anything here, fed
// through PipeWire as a desktop's would be. What was written is read back
// with ffprobe.
#include "screen/portal_screen_stream_source.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"
#include "support/wayland/wayland_recording_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The producer's pictures are stamped a day ahead of its running time.
const QString kClockADayAhead = QStringLiteral("timestamp-offset=%1").arg(86'400'000'000'000LL);

// How long each recording runs, by the wall clock.
constexpr double kRecordedSeconds = 5.0;

// The presentation times of a movie's first video track, in order; empty
// when ffprobe cannot read it.
std::vector<double> pictureTimes(const QString& movie) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), movie});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return {};
    std::vector<double> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool number = false;
        const double seconds = line.trimmed().toDouble(&number);
        if (number) times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    return times;
}

class WindowRecordingWaylandTest : public WaylandRecordingFixture {
protected:
    void SetUp() override {
        // Screens and windows: the frontend reads this once, as it starts.
        setControl(QStringLiteral("types"), "3");
        // The system sound, read once per process: a live tone, so that the
        // sound is timed beside the pictures.
        qputenv("ORLUNE_TEST_SYSTEM_AUDIO", "audiotestsrc is-live=true");
        WaylandRecordingFixture::SetUp();
        if (desktopMissing()) return;
        if (!folder_.isValid()) GTEST_SKIP() << "no folder for the recordings";

        PortalScreenStreamSource::Options options;
        options.bus = bus_.connect(QStringLiteral("window-recorder"));
        options.tokenFile = scratch_.filePath(QStringLiteral("screen-cast-token"));
        capture_.monitors = {{1, QStringLiteral("HEADLESS-1"), QRect(QPoint(0, 0), kScreen), true}};
        ScreenRecorder::Hooks hooks;
        hooks.pointer = [] { return std::optional<QPoint>(); };
        hooks.isWaylandSession = [] { return false; };
        hooks.frameRate = 30;
        recorder_ = std::make_unique<ScreenRecorder>(
            capture_, std::make_unique<PortalScreenStreamSource>(std::move(options)), std::move(hooks));
        recorder_->recordingDirectory = folder_.path();
        recorder_->setIncludesAudio(true);
        awaitFuture(recorder_->refreshDisplays(), 60s);
        ASSERT_EQ(recorder_->windowChoice(), ScreenStreamSource::WindowChoice::pickedByDesktop)
            << "the desktop offers no window to pick";
        recorder_->setTarget(ScreenRecorder::Target::window);
    }

    void TearDown() override {
        recorder_.reset();
        WaylandRecordingFixture::TearDown();
    }

    // Every file the recorder left in its folder, hidden ones too.
    QStringList filesLeft() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
    FakeScreenCaptureService capture_;
    std::unique_ptr<ScreenRecorder> recorder_;
};

// A window's stream, at an even size and at one a pixel over in each
// direction: the movie is as long as the recording ran, its pictures
// follow one another from its start, it is the window's size (an odd last
// column and row left out), and it never stops by itself.
TEST_F(WindowRecordingWaylandTest, AWindowIsRecordedForAsLongAsItRanWhateverTheStreamsClock) {
    const struct {
        QSize shared;
        QSize movie;
    } cases[] = {
        {{1280, 720}, {1280, 720}},
        {{1281, 721}, {1280, 720}},
        {{1920, 1080}, {1920, 1080}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(each.shared.width()).arg(each.shared.height()).toStdString());
        produce(each.shared, {kClockADayAhead});
        if (HasFatalFailure()) return;
        QSignalSpy stoppedByItself(recorder_.get(), &ScreenRecorder::stoppedByItself);
        const auto started = awaitFuture(recorder_->start(), 60s);
        ASSERT_TRUE(started.has_value()) << started.error().errorDescription().toStdString();
        QElapsedTimer running;
        running.start();
        // The recording's length is the point of the wait, not a guess at when something is ready.
        spinUntil([&] { return running.elapsed() >= qint64(kRecordedSeconds * 1000); }, 30s);
        auto stopping = recorder_->stop();
        const double wall = double(running.elapsed()) / 1000.0;
        const auto saved = awaitFuture(stopping, 60s);
        ASSERT_TRUE(saved.has_value()) << saved.error().errorDescription().toStdString();
        EXPECT_EQ(stoppedByItself.count(), 0)
            << (stoppedByItself.isEmpty() ? std::string() : stoppedByItself.at(0).at(0).toString().toStdString());

        const QString movie = saved->movie.url;
        const auto probed = ffprobe(movie);
        ASSERT_TRUE(probed.has_value()) << "ffprobe cannot read " << movie.toStdString();
        EXPECT_EQ(probed->size, each.movie);
        EXPECT_NEAR(probed->seconds, wall, 0.5);
        const std::vector<double> times = pictureTimes(movie);
        ASSERT_GE(times.size(), 2u);
        EXPECT_LT(times[1], 1.0);
        EXPECT_LT(times.back(), wall + 0.5);
    }
}

// A window whose stream agrees on a format and sends no picture: the
// start fails saying so, once its wait is over; nothing was recorded and
// no clock ran.
TEST_F(WindowRecordingWaylandTest, AWindowThatSendsNoPictureFailsTheStart) {
    produce(QSize(1280, 720), {},
            {QStringLiteral("!"), QStringLiteral("valve"), QStringLiteral("drop=true"),
             QStringLiteral("drop-mode=forward-sticky-events")});
    if (HasFatalFailure()) return;
    QSignalSpy recording(recorder_.get(), &ScreenRecorder::isRecordingChanged);
    QSignalSpy ticking(recorder_.get(), &ScreenRecorder::elapsedChanged);
    const auto started = awaitFuture(recorder_->start(), 90s);
    ASSERT_FALSE(started.has_value()) << "a window that sent nothing was recorded";
    EXPECT_EQ(started.error().errorDescription(), QStringLiteral("The shared window sent no picture."));
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_FALSE(recorder_->isStarting());
    EXPECT_EQ(recording.count(), 0);
    EXPECT_EQ(ticking.count(), 0);
    EXPECT_EQ(recorder_->elapsed(), 0.0);
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
