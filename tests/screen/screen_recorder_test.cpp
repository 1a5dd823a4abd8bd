// The screen recorder over a fake screen and a fake stream: its rules for
// windows, sizes and files, and what becomes of a recording in every way it
// can end.
#include "screen/recordable_windows.h"
#include "screen/recording_geometry.h"
#include "screen/screen_capture_writer.h"
#include "screen/screen_recorder.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/media/movie_probe.h"
#include "support/screen/fake_screen_stream.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

ShareableWindow window(uint32_t id, QString application, QSizeF points, QString title = QStringLiteral("Title"),
                       std::optional<qint64> pid = std::nullopt) {
    ShareableWindow made;
    made.windowID = id;
    made.title = std::move(title);
    made.applicationName = std::move(application);
    made.processID = pid;
    made.frame = QRectF(QPointF(10, 10), points);
    made.pixels = made.frame.toRect();
    made.onScreen = true;
    return made;
}

std::vector<uint32_t> ids(const std::vector<ShareableWindow>& windows) {
    std::vector<uint32_t> result;
    for (const auto& w : windows) result.push_back(w.windowID);
    return result;
}

TEST(RecordableWindowsTest, KeepsLargeTitledOtherWindowsSortedByApplication) {
    const qint64 own = 4242;
    std::vector<ShareableWindow> listed = {
        window(1, QStringLiteral("apple"), {121, 121}),
        window(2, QStringLiteral("Zebra"), {121, 121}),
        window(3, QStringLiteral("Tall"), {120, 500}),
        window(4, QStringLiteral("Wide"), {500, 120}),
        window(5, QStringLiteral("Untitled"), {400, 400}, QString()),
        window(6, QStringLiteral("Orlune"), {400, 400}, QStringLiteral("Ours"), own),
        window(7, QString(), {400, 400}),
        window(8, QStringLiteral("Zebra"), {300, 300}),
    };
    auto hidden = window(9, QStringLiteral("Hidden"), {400, 400});
    hidden.onScreen = false;
    listed.push_back(hidden);

    // The application-less window first; "Zebra" before "apple" by code
    // point; one application's windows keep the server's order.
    EXPECT_EQ(ids(RecordableWindows::select(listed, own)), (std::vector<uint32_t>{7, 2, 8, 1}));
}

TEST(RecordableWindowsTest, ComparesNormalisedCodePoints) {
    struct Case {
        QString left, right;
        bool less;
    };
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("a"), true},
        {QStringLiteral("Zebra"), QStringLiteral("apple"), true},
        {QStringLiteral("apple"), QStringLiteral("Zebra"), false},
        // "é" composed and decomposed are the same name.
        {QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9"), false},
        {QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301"), false},
        // A character beyond the basic plane sorts after one near its top.
        {QString::fromUtf8("\uffe0"), QString::fromUtf8("\U0001F600"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordableWindows::lessByApplication(c.left, c.right), c.less)
            << c.left.toStdString() << " < " << c.right.toStdString();
}

TEST(RecordingGeometryTest, MovieSizeIsTheSourcePixelsAndBitRateTwiceThePoints) {
    struct Case {
        QSizeF points;
        double scale;
        QSize pixels;
        std::int64_t bitRate;
    };
    const std::vector<Case> cases = {
        {{1440, 900}, 2, {2880, 1800}, 864'000},
        {{1440, 900}, 1, {1440, 900}, 864'000},
        {{0.5, 300}, 1, {2, 300}, 200},
        {{1001, 501}, 1, {1000, 500}, 2002 * 1002 / 6},
        {{1001.9, 501}, 1.5, {1500, 750}, 2002 * 1002 / 6},
    };
    for (const Case& c : cases) {
        const auto size = RecordingGeometry::movieSize(c.points, c.scale);
        EXPECT_EQ(size.pixels, c.pixels) << c.points.width() << "x" << c.points.height() << " @" << c.scale;
        EXPECT_EQ(size.bitRate, c.bitRate) << c.points.width() << "x" << c.points.height();
    }
}

TEST(RecordingGeometryTest, ExtensionAndRegionPixels) {
    EXPECT_EQ(RecordingGeometry::extension(QStringLiteral("mp4")), QStringLiteral("mp4"));
    for (const QString& format : {QStringLiteral("MP4"), QStringLiteral("mov"), QString()})
        EXPECT_EQ(RecordingGeometry::extension(format), QStringLiteral("mov")) << format.toStdString();

    const QRect second(1920, 0, 1280, 1024);
    EXPECT_EQ(RecordingGeometry::regionPixels(second, QRectF(10, 20, 320, 180), 1), QRect(1930, 20, 320, 180));
    EXPECT_EQ(RecordingGeometry::regionPixels(second, QRectF(10, 20, 320, 180), 2), QRect(1940, 40, 640, 360));
    // Clipped to the display; nothing left of it gives none.
    EXPECT_EQ(RecordingGeometry::regionPixels(second, QRectF(1200, 1000, 320, 180), 1), QRect(3120, 1000, 80, 24));
    EXPECT_EQ(RecordingGeometry::regionPixels(second, QRectF(2000, 0, 10, 10), 1), std::nullopt);
}

class ScreenRecorderTest : public ::testing::Test {
protected:
    ScreenRecorderTest() {
        capture_ = std::make_shared<FakeScreenCaptureService>();
        capture_->monitors = {{11, QStringLiteral("left"), QRect(0, 0, 800, 600), true},
                              {22, QStringLiteral("right"), QRect(800, 0, 640, 480), false}};
        capture_->windows = {window(501, QStringLiteral("Editor"), {300, 200})};
        auto streams = std::make_unique<FakeScreenStreamSource>();
        streams_ = streams.get();
        ScreenRecorder::Dependencies dependencies;
        dependencies.capture = capture_;
        dependencies.streams = std::move(streams);
        dependencies.clock = &clock_;
        dependencies.pointer = [this] { return pointer_; };
        dependencies.isWaylandSession = [this] { return wayland_; };
        recorder_ = std::make_unique<ScreenRecorder>(std::move(dependencies));
        recorder_->recordingDirectory = folder_.path();
    }

    template <typename T>
    static T await(QFuture<T> future) {
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, 20s));
        return future.result();
    }

    std::expected<void, ScreenRecorderError> start() { return await(recorder_->start()); }
    std::expected<CapturedAsset, ScreenRecorderError> stop() { return await(recorder_->stop()); }

    QStringList files() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
    std::shared_ptr<FakeScreenCaptureService> capture_;
    FakeScreenStreamSource* streams_ = nullptr;
    FakeClock clock_;
    std::optional<QPoint> pointer_;
    bool wayland_ = false;
    std::unique_ptr<ScreenRecorder> recorder_;
};

TEST_F(ScreenRecorderTest, ListingFillsTheFieldsAndAFailureKeepsTheWindows) {
    QSignalSpy displays(recorder_.get(), &ScreenRecorder::availableDisplaysChanged);
    recorder_->refreshDisplays().waitForFinished();
    EXPECT_EQ(recorder_->availableDisplays().size(), 2u);
    EXPECT_EQ(ids(recorder_->availableWindows()), (std::vector<uint32_t>{501}));
    EXPECT_EQ(recorder_->selectedWindowID(), 501u);
    EXPECT_EQ(displays.count(), 1);

    // A Wayland session: the screen cannot be seen.
    wayland_ = true;
    recorder_->refreshDisplays().waitForFinished();
    EXPECT_TRUE(recorder_->permissionDenied());
    EXPECT_TRUE(recorder_->availableDisplays().empty());
    EXPECT_EQ(recorder_->availableWindows().size(), 1u);

    // Any other failure clears the flag, empties the displays, keeps the windows.
    wayland_ = false;
    capture_->failing = true;
    recorder_->refreshDisplays().waitForFinished();
    EXPECT_FALSE(recorder_->permissionDenied());
    EXPECT_TRUE(recorder_->availableDisplays().empty());
    EXPECT_EQ(ids(recorder_->availableWindows()), (std::vector<uint32_t>{501}));
    EXPECT_EQ(recorder_->selectedWindowID(), 501u);
}

TEST_F(ScreenRecorderTest, OverlappingStartsAndIdleStops) {
    EXPECT_EQ(stop().error(), ScreenRecorderError::notRecording());

    // A start made while the first is still starting does nothing, and
    // nothing can be stopped yet.
    std::optional<std::expected<CapturedAsset, ScreenRecorderError>> stopWhileStarting;
    streams_->duringStart = [&] {
        streams_->duringStart = nullptr;
        EXPECT_TRUE(recorder_->start().result().has_value());
        stopWhileStarting = recorder_->stop().result();
    };
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(streams_->requests.size(), 1u);
    ASSERT_TRUE(stopWhileStarting.has_value());
    EXPECT_EQ(stopWhileStarting->error(), ScreenRecorderError::notRecording());
    EXPECT_TRUE(recorder_->isRecording());

    // While recording, too.
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(streams_->requests.size(), 1u);
}

TEST_F(ScreenRecorderTest, WithoutBuffersNothingIsLeft) {
    ASSERT_TRUE(start().has_value());
    // Incomplete pictures and pictures of another size are no buffers either.
    streams_->pushFrame(0ns, Qt::red, std::nullopt, true);
    streams_->pushFrame(10ms, Qt::red, QSize(64, 64));
    QSignalSpy ended(recorder_.get(), &ScreenRecorder::recordingEnded);
    EXPECT_EQ(stop().error(), ScreenRecorderError::noFrames());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
}

TEST_F(ScreenRecorderTest, SoundFirstStartsTheMovieAndThePicturesFollowByTheGap) {
    recorder_->setTarget(ScreenRecorder::Target::region);
    recorder_->regionRect = QRectF(0, 0, 160, 90);
    recorder_->regionDisplayID = 22;
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(streams_->lastRequest().area, QRect(800, 0, 160, 90));
    streams_->pushSound(0ns, 1500ms);
    streams_->pushFrames(30, 30, 500ms);
    const auto movie = stop();
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    EXPECT_TRUE(QFileInfo(movie->url).fileName().startsWith(QStringLiteral("Orlune-")));
    EXPECT_TRUE(movie->url.endsWith(QStringLiteral(".mov")));
    const auto probe = MovieProbe::read(movie->url);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->width, 160);
    EXPECT_EQ(probe->height, 90);
    EXPECT_EQ(probe->audioChannels, 2);
    EXPECT_EQ(probe->audioSampleRate, 48000);
    EXPECT_NEAR(probe->videoStart - probe->audioStart, 0.5, 0.05);
    EXPECT_NEAR(probe->audioEnd, probe->videoEnd, 0.03);
    EXPECT_EQ(files(), QStringList{QFileInfo(movie->url).fileName()});
}

TEST_F(ScreenRecorderTest, ChoosesTheDisplayToRecord) {
    struct Case {
        const char* name;
        std::optional<uint32_t> selected;
        std::optional<QPoint> pointer;
        QRect area;
    };
    const std::vector<Case> cases = {
        {"listed selection", 22u, QPoint(10, 10), QRect(800, 0, 640, 480)},
        {"unlisted selection: under the pointer", 99u, QPoint(900, 100), QRect(800, 0, 640, 480)},
        {"no selection: under the pointer", std::nullopt, QPoint(900, 100), QRect(800, 0, 640, 480)},
        {"pointer on no display: the first", 99u, QPoint(5000, 5000), QRect(0, 0, 800, 600)},
        {"pointer unknown: the first", std::nullopt, std::nullopt, QRect(0, 0, 800, 600)},
    };
    for (const Case& c : cases) {
        recorder_->setSelectedDisplayID(c.selected);
        pointer_ = c.pointer;
        ASSERT_TRUE(start().has_value()) << c.name;
        EXPECT_EQ(streams_->lastRequest().area, c.area) << c.name;
        EXPECT_FALSE(streams_->lastRequest().windowID.has_value()) << c.name;
        EXPECT_EQ(stop().error(), ScreenRecorderError::noFrames()) << c.name;
    }
}

TEST_F(ScreenRecorderTest, MissingSourcesFailTheStart) {
    recorder_->setTarget(ScreenRecorder::Target::region);
    EXPECT_EQ(start().error(), ScreenRecorderError::noDisplay());

    recorder_->setTarget(ScreenRecorder::Target::window);
    capture_->windows.clear();
    recorder_->refreshDisplays().waitForFinished();
    EXPECT_EQ(start().error(), ScreenRecorderError::noWindow());

    recorder_->setTarget(ScreenRecorder::Target::display);
    capture_->failing = true;
    recorder_->refreshDisplays().waitForFinished();
    EXPECT_EQ(start().error(), ScreenRecorderError::noDisplay());
    EXPECT_TRUE(streams_->requests.empty());

    // A stream that will not start is passed on in its own words.
    capture_->failing = false;
    streams_->startFailure = QStringLiteral("no X server");
    EXPECT_EQ(start().error(), ScreenRecorderError::platform(QStringLiteral("no X server")));
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ScreenRecorderTest, AWindowRecordingAsksForTheWindow) {
    recorder_->setTarget(ScreenRecorder::Target::window);
    recorder_->setSelectedWindowID(12345);  // no longer listed: the first listed
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(streams_->lastRequest().windowID, 501u);
    EXPECT_EQ(streams_->lastRequest().frameSize, QSize(300, 200));
    streams_->pushFrames(10, 30);
    const auto movie = stop();
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(MovieProbe::read(movie->url)->width, 300);
}

TEST_F(ScreenRecorderTest, AStreamThatStopsByItselfLeavesAFinishedMovie) {
    recorder_->setIncludesAudio(false);
    ASSERT_TRUE(start().has_value());
    streams_->pushFrames(20, 30);
    clock_.advance(700ms);
    ASSERT_TRUE(spinUntil([&] { return recorder_->elapsed() == 0.7; }));

    QSignalSpy stopped(recorder_.get(), &ScreenRecorder::stoppedByItself);
    QSignalSpy ended(recorder_.get(), &ScreenRecorder::recordingEnded);
    streams_->stopByItself(QStringLiteral("The window went away."));
    ASSERT_TRUE(spinUntil([&] { return stopped.count() == 1; }, 20s));
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("The window went away."));
    const auto movie = stopped.at(0).at(1).value<std::optional<CapturedAsset>>();
    ASSERT_TRUE(movie.has_value());
    const auto probe = MovieProbe::read(movie->url);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->audioStreams, 0);
    EXPECT_NEAR(probe->videoSeconds, 20 / 30.0, 0.1);

    // The clock stands still and there is nothing left to stop.
    clock_.advance(5s);
    EXPECT_FALSE(spinUntil([&] { return recorder_->elapsed() != 0.7; }, 3 * ScreenRecorder::kClockInterval));
    EXPECT_EQ(recorder_->elapsed(), 0.7);
    EXPECT_EQ(stop().error(), ScreenRecorderError::notRecording());
}

TEST_F(ScreenRecorderTest, AStopThatFailsStillFinishesTheMovie) {
    ASSERT_TRUE(start().has_value());
    streams_->pushFrames(10, 30);
    streams_->stopFailure = QStringLiteral("the server hung");
    QSignalSpy ended(recorder_.get(), &ScreenRecorder::recordingEnded);
    EXPECT_EQ(stop().error(), ScreenRecorderError::platform(QStringLiteral("the server hung")));
    EXPECT_EQ(ended.count(), 1);
    const QStringList left = files();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.front().startsWith(QStringLiteral("Orlune-"))) << left.front().toStdString();
    EXPECT_EQ(stop().error(), ScreenRecorderError::notRecording());
}

TEST_F(ScreenRecorderTest, RemovingTheFolderMidRecordingFailsTheWriteAndLeavesNothing) {
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("Recordings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    recorder_->recordingDirectory = folder;
    ASSERT_TRUE(start().has_value());
    streams_->pushFrames(10, 30);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    streams_->pushFrames(10, 30, 400ms);
    const auto movie = stop();
    ASSERT_FALSE(movie.has_value());
    EXPECT_EQ(movie.error().kind(), ScreenRecorderError::Kind::writeFailed);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ScreenRecorderTest, ElapsedComesFromTheClockEvenWhenTheLoopWasBlocked) {
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(recorder_->elapsed(), 0.0);
    // However many ticks the blocked loop missed, the clock says how long.
    clock_.advance(2500ms);
    ASSERT_TRUE(spinUntil([&] { return recorder_->elapsed() == 2.5; }));
    streams_->pushFrames(3, 30);
    ASSERT_TRUE(stop().has_value());
    EXPECT_EQ(recorder_->elapsed(), 2.5);
}

TEST_F(ScreenRecorderTest, TwoMoviesOfOneSecondGetTwoFiles) {
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(start().has_value());
        streams_->pushFrames(5, 30);
        const auto movie = stop();
        ASSERT_TRUE(movie.has_value());
        names.append(QFileInfo(movie->url).fileName());
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(files().size(), 2);
}

}  // namespace
