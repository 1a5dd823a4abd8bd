// The screen recorder over a fake screen and a fake stream: its rules for
// windows, sizes and files, and what becomes of a recording in every way it
// can end.
#include "media/movies/movie_frame_reader.h"
#include "screen/recordable_windows.h"
#include "screen/recording_geometry.h"
#include "screen/screen_capture_writer.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/media/movie_probe.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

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

TEST(RecordingGeometryTest, RegionPixels) {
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
        fakes_.capture->windows = {window(501, QStringLiteral("Editor"), {300, 200})};
        fakes_.pointer = std::nullopt;
    }


    std::expected<void, ScreenRecorderError> start() { return awaitFuture(fakes_.recorder->start()); }
    // The movie of a stop that went without trouble.
    std::expected<CapturedAsset, ScreenRecorderError> stop() {
        const auto stopped = awaitFuture(fakes_.recorder->stop());
        if (!stopped) return std::unexpected(stopped.error());
        EXPECT_FALSE(stopped->warning.has_value()) << stopped->warning->errorDescription().toStdString();
        return stopped->movie;
    }

    QStringList files() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
    RecorderOverFakes fakes_{folder_.path(),
                             {{11, QStringLiteral("left"), QRect(0, 0, 800, 600), true},
                              {22, QStringLiteral("right"), QRect(800, 0, 640, 480), false}}};
};

TEST_F(ScreenRecorderTest, ListingFillsTheFieldsAndAFailureKeepsTheWindows) {
    QSignalSpy displays(fakes_.recorder.get(), &ScreenRecorder::availableDisplaysChanged);
    awaitFuture(fakes_.recorder->refreshDisplays());
    EXPECT_EQ(fakes_.recorder->availableDisplays().size(), 2u);
    EXPECT_EQ(ids(fakes_.recorder->availableWindows()), (std::vector<uint32_t>{501}));
    EXPECT_EQ(fakes_.recorder->selectedWindowID(), 501u);
    EXPECT_EQ(displays.count(), 1);

    // A Wayland session: the screen cannot be seen.
    fakes_.wayland = true;
    awaitFuture(fakes_.recorder->refreshDisplays());
    EXPECT_TRUE(fakes_.recorder->permissionDenied());
    EXPECT_TRUE(fakes_.recorder->availableDisplays().empty());
    EXPECT_EQ(fakes_.recorder->availableWindows().size(), 1u);

    // Any other failure clears the flag, empties the displays, keeps the windows.
    fakes_.wayland = false;
    fakes_.capture->failing = true;
    awaitFuture(fakes_.recorder->refreshDisplays());
    EXPECT_FALSE(fakes_.recorder->permissionDenied());
    EXPECT_TRUE(fakes_.recorder->availableDisplays().empty());
    EXPECT_EQ(ids(fakes_.recorder->availableWindows()), (std::vector<uint32_t>{501}));
    EXPECT_EQ(fakes_.recorder->selectedWindowID(), 501u);
}

// Starts and stops made while a start is under way: screen_recorder_waits_test.
TEST_F(ScreenRecorderTest, OverlappingStartsAndIdleStops) {
    EXPECT_EQ(stop().error(), ScreenRecorderError::notRecording());
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(fakes_.streams->requests.size(), 1u);
    EXPECT_TRUE(fakes_.recorder->isRecording());

    // A start while recording does nothing.
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(fakes_.streams->requests.size(), 1u);
}

TEST_F(ScreenRecorderTest, WithoutBuffersNothingIsLeft) {
    ASSERT_TRUE(start().has_value());
    // Incomplete pictures and pictures of another size are no buffers either.
    fakes_.streams->pushFrame(0ns, Qt::red, std::nullopt, true);
    fakes_.streams->pushFrame(10ms, Qt::red, QSize(64, 64));
    QSignalSpy ended(fakes_.recorder.get(), &ScreenRecorder::recordingEnded);
    EXPECT_EQ(stop().error(), ScreenRecorderError::noFrames());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(fakes_.recorder->isRecording());
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
}

TEST_F(ScreenRecorderTest, SoundBeforeTheFirstPictureIsLeftOut) {
    fakes_.recorder->setTarget(ScreenRecorder::Target::region);
    fakes_.recorder->regionRect = QRectF(0, 0, 160, 90);
    fakes_.recorder->regionDisplayID = 22;
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(fakes_.streams->lastRequest().area, QRect(800, 0, 160, 90));
    fakes_.streams->pushSound(0ns, 1500ms);
    fakes_.streams->pushFrames(30, 30, 500ms);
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
    // The movie starts at its first picture; the sound encoder's priming
    // (1024 samples) is all that comes before it.
    EXPECT_NEAR(probe->videoStart - probe->audioStart, 0, 0.03);
    // The sound ends with the last picture, to within one sound frame (1024
    // samples) and the last picture's own length.
    EXPECT_NEAR(probe->audioEnd, probe->videoEnd, 1024.0 / 48000 + 1.0 / 30);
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
        fakes_.recorder->setSelectedDisplayID(c.selected);
        fakes_.pointer = c.pointer;
        ASSERT_TRUE(start().has_value()) << c.name;
        EXPECT_EQ(fakes_.streams->lastRequest().area, c.area) << c.name;
        EXPECT_FALSE(fakes_.streams->lastRequest().windowID.has_value()) << c.name;
        EXPECT_EQ(stop().error(), ScreenRecorderError::noFrames()) << c.name;
    }
}

TEST_F(ScreenRecorderTest, MissingSourcesFailTheStart) {
    fakes_.recorder->setTarget(ScreenRecorder::Target::region);
    EXPECT_EQ(start().error(), ScreenRecorderError::noDisplay());

    fakes_.recorder->setTarget(ScreenRecorder::Target::window);
    fakes_.capture->windows.clear();
    awaitFuture(fakes_.recorder->refreshDisplays());
    EXPECT_EQ(start().error(), ScreenRecorderError::noWindow());

    fakes_.recorder->setTarget(ScreenRecorder::Target::display);
    fakes_.capture->failing = true;
    awaitFuture(fakes_.recorder->refreshDisplays());
    EXPECT_EQ(start().error(), ScreenRecorderError::noDisplay());
    EXPECT_TRUE(fakes_.streams->requests.empty());

    // A stream that will not start is passed on in its own words.
    fakes_.capture->failing = false;
    fakes_.streams->startFailure = QStringLiteral("no X server");
    EXPECT_EQ(start().error(), ScreenRecorderError::platform(QStringLiteral("no X server")));
    EXPECT_FALSE(fakes_.recorder->isRecording());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ScreenRecorderTest, AWindowRecordingAsksForTheWindow) {
    fakes_.recorder->setTarget(ScreenRecorder::Target::window);
    fakes_.recorder->setSelectedWindowID(12345);  // no longer listed: the first listed
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(fakes_.streams->lastRequest().windowID, 501u);
    EXPECT_EQ(fakes_.streams->lastRequest().frameSize, QSize(300, 200));
    fakes_.streams->pushFrames(10, 30);
    const auto movie = stop();
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(MovieProbe::read(movie->url)->width, 300);
}

TEST_F(ScreenRecorderTest, AStreamThatStopsByItselfLeavesAFinishedMovie) {
    fakes_.recorder->setIncludesAudio(false);
    ASSERT_TRUE(start().has_value());
    fakes_.streams->pushFrames(20, 30);
    fakes_.clock.advance(700ms);
    ASSERT_TRUE(spinUntil([&] { return fakes_.recorder->elapsed() == 0.7; }));

    QSignalSpy stopped(fakes_.recorder.get(), &ScreenRecorder::stoppedByItself);
    QSignalSpy ended(fakes_.recorder.get(), &ScreenRecorder::recordingEnded);
    fakes_.streams->stopByItself(QStringLiteral("The window went away."));
    ASSERT_TRUE(spinUntil([&] { return stopped.count() == 1; }, 20s));
    EXPECT_FALSE(fakes_.recorder->isRecording());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("The window went away."));
    const auto movie = stopped.at(0).at(1).value<std::optional<CapturedAsset>>();
    ASSERT_TRUE(movie.has_value());
    const auto probe = MovieProbe::read(movie->url);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->audioStreams, 0);
    EXPECT_NEAR(probe->videoSeconds, 20 / 30.0, 0.1);

    // The clock stands still and there is nothing left to stop.
    fakes_.clock.advance(5s);
    EXPECT_FALSE(spinUntil([&] { return fakes_.recorder->elapsed() != 0.7; }, 3 * ScreenRecorder::kClockInterval));
    EXPECT_EQ(fakes_.recorder->elapsed(), 0.7);
    EXPECT_EQ(stop().error(), ScreenRecorderError::notRecording());
}

// A stop whose stream will not stop: screen_recorder_waits_test.

TEST_F(ScreenRecorderTest, RemovingTheFolderMidRecordingFailsTheWriteAndLeavesNothing) {
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("Recordings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    fakes_.recorder->recordingDirectory = folder;
    ASSERT_TRUE(start().has_value());
    fakes_.streams->pushFrames(10, 30);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    fakes_.streams->pushFrames(10, 30, 400ms);
    const auto movie = stop();
    ASSERT_FALSE(movie.has_value());
    EXPECT_EQ(movie.error().kind(), ScreenRecorderError::Kind::writeFailed);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ScreenRecorderTest, ElapsedComesFromTheClockEvenWhenTheLoopWasBlocked) {
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(fakes_.recorder->elapsed(), 0.0);
    // However many ticks the blocked loop missed, the clock says how long.
    fakes_.clock.advance(2500ms);
    ASSERT_TRUE(spinUntil([&] { return fakes_.recorder->elapsed() == 2.5; }));
    fakes_.streams->pushFrames(3, 30);
    ASSERT_TRUE(stop().has_value());
    EXPECT_EQ(fakes_.recorder->elapsed(), 2.5);
}

TEST_F(ScreenRecorderTest, TwoMoviesOfOneSecondGetTwoFiles) {
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(start().has_value());
        fakes_.streams->pushFrames(5, 30);
        const auto movie = stop();
        ASSERT_TRUE(movie.has_value());
        names.append(QFileInfo(movie->url).fileName());
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(files().size(), 2);
}

// A picture of one colour in the movie's own 4:2:0, BT.709 limited range,
// as a source that converts on its own threads delivers it.
ScreenVideoBuffer planarPicture(QSize size, QColor colour, std::chrono::nanoseconds time) {
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const auto level = [](double value) { return cv::Scalar(std::lround(value)); };
    ScreenVideoBuffer buffer;
    buffer.layout = ScreenVideoBuffer::Layout::i420;
    const cv::Size half((size.width() + 1) / 2, (size.height() + 1) / 2);
    buffer.pixels = cv::Mat(size.height(), size.width(), CV_8UC1, level(16 + 219 * luma));
    buffer.chroma[0] = cv::Mat(half, CV_8UC1, level(128 + 224 * (b - luma) / 1.8556));
    buffer.chroma[1] = cv::Mat(half, CV_8UC1, level(128 + 224 * (r - luma) / 1.5748));
    buffer.time = time;
    return buffer;
}

// A movie plan into `folder` whose pictures come at `frame` and are written at `movie`.
ScreenCaptureWriter::Plan planFor(const QTemporaryDir& folder, QSize frame, QSize movie) {
    ScreenCaptureWriter::Plan plan;
    plan.folder = folder.path();
    plan.container = MovieContainer::mov;
    plan.frameSize = frame;
    plan.settings.width = movie.width();
    plan.settings.height = movie.height();
    return plan;
}

// Writes ten pictures of one colour through a writer and decodes the
// middle of the movie's first picture.
QColor writtenColour(QSize frame, QSize movie, QColor colour, ScreenVideoBuffer::Layout layout) {
    QTemporaryDir folder;
    ScreenCaptureWriter writer(planFor(folder, frame, movie), {});
    if (!writer.open(false)) return {};
    EXPECT_FALSE(writer.skipsPicture());  // an idle writer has room
    for (int i = 0; i < 10; ++i) {
        const auto time = std::chrono::nanoseconds(std::int64_t(i * 1e9 / 30));
        ScreenVideoBuffer buffer;
        if (layout == ScreenVideoBuffer::Layout::i420) {
            buffer = planarPicture(frame, colour, time);
        } else {
            buffer.pixels = cv::Mat(frame.height(), frame.width(), CV_8UC4,
                                    cv::Scalar(colour.blue(), colour.green(), colour.red(), 255));
            buffer.time = time;
        }
        while (writer.picturesWaiting() > 0) QThread::yieldCurrentThread();
        writer.video(std::move(buffer));
    }
    auto finished = writer.finish();
    if (!spinUntil([&] { return finished.isFinished(); }, 20s) || !finished.result()) return {};
    EXPECT_EQ(writer.framesWritten(), 10);
    EXPECT_EQ(writer.buffersIncomplete(), 0);
    auto reader = MovieFrameReader::open(finished.result()->url);
    if (!reader) return {};
    const auto decoded = reader->frameAt(0.1, movie, 0.1);
    if (!decoded) return {};
    EXPECT_EQ(decoded->size(), movie);
    return decoded->pixelColor(decoded->width() / 2, decoded->height() / 2);
}

// Pictures that come already in 4:2:0 are encoded as they are and look as
// the same pictures in BGRA do; a source one pixel too large is cut to the
// movie, one of another size scaled.
TEST(ScreenCaptureWriterTest, PlanarPicturesLookLikeTheSameBgraPictures) {
    const struct {
        QSize frame;
        QSize movie;
        QColor colour;
    } cases[] = {
        {{64, 48}, {64, 48}, QColor(200, 40, 40)},
        {{65, 49}, {64, 48}, QColor(30, 160, 220)},
        {{64, 48}, {32, 24}, QColor(220, 200, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        const QColor bgra = writtenColour(c.frame, c.movie, c.colour, ScreenVideoBuffer::Layout::bgra);
        const QColor planar = writtenColour(c.frame, c.movie, c.colour, ScreenVideoBuffer::Layout::i420);
        ASSERT_TRUE(bgra.isValid() && planar.isValid());
        EXPECT_LE(std::abs(planar.red() - bgra.red()), 3) << planar.name().toStdString() << bgra.name().toStdString();
        EXPECT_LE(std::abs(planar.green() - bgra.green()), 3) << planar.name().toStdString() << bgra.name().toStdString();
        EXPECT_LE(std::abs(planar.blue() - bgra.blue()), 3) << planar.name().toStdString() << bgra.name().toStdString();
    }
}

// Planes that do not make a 4:2:0 picture of the source's size are dropped
// as incomplete, never handed to the encoder.
TEST(ScreenCaptureWriterTest, MalformedPlanarPicturesAreCountedNotWritten) {
    QTemporaryDir folder;
    ScreenCaptureWriter writer(planFor(folder, {64, 48}, {64, 48}), {});
    ASSERT_TRUE(writer.open(false).has_value());
    auto noChroma = planarPicture({64, 48}, Qt::red, 0ns);
    noChroma.chroma[1] = cv::Mat();
    auto fullSizeChroma = planarPicture({64, 48}, Qt::red, 0ns);
    fullSizeChroma.chroma[0] = cv::Mat(48, 64, CV_8UC1, cv::Scalar(128));
    auto bgraLuma = planarPicture({64, 48}, Qt::red, 0ns);
    bgraLuma.pixels = cv::Mat(48, 64, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    writer.video(std::move(noChroma));
    writer.video(std::move(fullSizeChroma));
    writer.video(std::move(bgraLuma));
    EXPECT_EQ(writer.buffersIncomplete(), 3);
    auto finished = writer.finish();
    ASSERT_TRUE(spinUntil([&] { return finished.isFinished(); }, 20s));
    ASSERT_FALSE(finished.result().has_value());
    EXPECT_EQ(writer.framesWritten(), 0);
}

// A source that asks before converting is held back while the queue is
// full, not told to drop: a live burst of pictures into video() alone would
// lose those beyond the queue.
TEST(ScreenCaptureWriterTest, ASourceThatAsksFirstWaitsForRoomInsteadOfLosingPictures) {
    QTemporaryDir folder;
    ScreenCaptureWriter writer(planFor(folder, {640, 360}, {640, 360}), {});
    ASSERT_TRUE(writer.open(false).has_value());
    constexpr int kPictures = 3 * ScreenCaptureWriter::kQueuedFrames;
    for (int i = 0; i < kPictures; ++i) {
        ASSERT_FALSE(writer.skipsPicture()) << "picture " << i;
        // A frame of the plan's 30 a second apart: none is too close to be written.
        writer.video(planarPicture({640, 360}, QColor(20 * (i % 12), 90, 160), std::chrono::milliseconds(i * 34)));
    }
    EXPECT_EQ(writer.framesDropped(), 0);
    auto finished = writer.finish();
    ASSERT_TRUE(spinUntil([&] { return finished.isFinished(); }, 20s));
    ASSERT_TRUE(finished.result().has_value());
    EXPECT_EQ(writer.framesWritten(), kPictures);
}

}  // namespace
