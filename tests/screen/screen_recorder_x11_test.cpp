// The screen recorder end to end on the Xvfb server (1920 × 1080, scale 1):
// real X windows, the GStreamer stream and the movie files, read back with
// ffprobe and decoded.
#include "media/movies/movie_frame_reader.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/log_record.h"
#include "support/screen/system_screen_recorder.h"
#include "support/spin_until.h"
#include "support/x11/x11_scene.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// What ffprobe says of a movie.
struct Probed {
    // ffprobe gives one comma-separated list of names here, the same for the whole QuickTime and
    // MP4 family, so tests search it with contains() rather than compare it.
    QString formatName;
    // The brand from the file's own header, which tells an MP4 from a QuickTime movie where
    // formatName cannot. Empty when the tag is absent.
    QString majorBrand;
    // The first video stream's JSON object. It stays empty when the movie has none, and lookups in
    // it then give empty strings and zeros.
    QJsonObject video;
    std::vector<QJsonObject> audio;
    double videoSeconds() const { return video.value(QStringLiteral("duration")).toString().toDouble(); }
};

std::optional<Probed> ffprobe(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                                              QStringLiteral("-show_streams"), QStringLiteral("-of"),
                                              QStringLiteral("json"), path});
    // waitForFinished() is also false when the program could not be started, so a missing ffprobe,
    // a hang of 30 s and a file it rejects all end in nullopt.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    Probed probed;
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    probed.formatName = format.value(QStringLiteral("format_name")).toString();
    probed.majorBrand = format.value(QStringLiteral("tags")).toObject().value(QStringLiteral("major_brand")).toString();
    for (const QJsonValue stream : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject object = stream.toObject();
        const QString type = object.value(QStringLiteral("codec_type")).toString();
        // Further video streams are passed over, while the audio streams are all kept so that a
        // test can count the sound tracks.
        if (type == QLatin1String("video") && probed.video.isEmpty()) probed.video = object;
        if (type == QLatin1String("audio")) probed.audio.push_back(object);
    }
    return probed;
}

// Where each track's packets end, by ffprobe: the duration fields of a
// fragmented movie whose pictures came irregularly are not to be trusted.
struct TrackEnds {
    double video = 0;
    double audio = 0;
};

// Takes the latest pts + duration over a track's packets. A track without packets, or a run of
// ffprobe that does not finish, leaves its end at 0. `frameRate` matters only for video packets
// that carry no duration.
TrackEnds trackEnds(const QString& path, double frameRate) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("packet=codec_type,pts_time,duration_time"),
                                              QStringLiteral("-of"), QStringLiteral("json"), path});
    TrackEnds ends;
    if (!process.waitForFinished(30000)) return ends;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (const QJsonValue value : root.value(QStringLiteral("packets")).toArray()) {
        const QJsonObject packet = value.toObject();
        const double pts = packet.value(QStringLiteral("pts_time")).toString().toDouble();
        const QString duration = packet.value(QStringLiteral("duration_time")).toString();
        const bool video = packet.value(QStringLiteral("codec_type")).toString() == QLatin1String("video");
        // A picture without a duration is taken to last one frame: at 60 frames a second, a last
        // packet at 1.983 s ends at about 2.0 s. Sound without one adds nothing to its pts.
        const double length = duration.isEmpty() ? (video ? 1 / frameRate : 0) : duration.toDouble();
        double& end = video ? ends.video : ends.audio;
        // The maximum, not the last packet's value: packets are listed in stored order, and with
        // reordered pictures the last one stored need not be the last one shown.
        end = std::max(end, pts + length);
    }
    return ends;
}

// Smooth scaling down to a single pixel blends the whole picture, so a flat colour comes through
// and any large foreign area shifts the result. Callers assert that the image is not null first,
// since a null one has no pixel to read.
QColor averageColour(const QImage& image) {
    const QImage small = image.convertToFormat(QImage::Format_RGB32).scaled(1, 1, Qt::IgnoreAspectRatio,
                                                                           Qt::SmoothTransformation);
    return small.pixelColor(0, 0);
}

// The movie is BT.709 and is read with its own matrix: decoded frames come
// back within a few levels of the screen (read as BT.601 they are 16–18 off).
bool near(const QColor& a, const QColor& b, int tolerance = 8) {
    // Each channel is judged by itself and the limit is inclusive: with the default of 8, a red of
    // 192 matches 200 and 191 does not.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ScreenRecorderX11Test : public ::testing::Test {
protected:
    // Sound is off unless a test turns it on, so results do not hang on the machine's sound setup.
    // The cursor is off because it would be drawn into the flat colours that the tests average.
    ScreenRecorderX11Test() {
        recorder_.recordingDirectory = folder_.path();
        recorder_.setIncludesAudio(false);
        recorder_.setShowsCursor(false);
    }

    void SetUp() override {
        // A skip in SetUp() keeps the test body from running, so the bodies can take ffprobe for
        // granted.
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    }


    // Records for `seconds` of the recording's own clock.
    std::expected<CapturedAsset, ScreenRecorderError> record(double seconds) {
        const auto started = awaitFuture(recorder_.start());
        if (!started) return std::unexpected(started.error());
        // An expectation rather than an assertion: if the clock stalls for 30 s the test fails,
        // but stop() below still runs and the recorder is not left recording.
        EXPECT_TRUE(spinUntil([&] { return recorder_.elapsed() >= seconds; }, 30s));
        const auto stopped = awaitFuture(recorder_.stop());
        if (!stopped) return std::unexpected(stopped.error());
        // The text after << is evaluated only when the expectation fails, which is exactly when
        // there is a warning to dereference. The movie is returned even then.
        EXPECT_FALSE(stopped->warning.has_value()) << stopped->warning->errorDescription().toStdString();
        return stopped->movie;
    }

    // A movie that cannot be opened and a moment that cannot be decoded both come back as a null
    // image, so callers check isNull() before looking at colours.
    QImage frameOf(const QString& movie, double at = 0.5) {
        auto reader = MovieFrameReader::open(movie);
        if (!reader) return {};
        // The size is a bound, not a target: DISABLED_SecondMonitor gets its 320 × 180 picture
        // back at 320 × 180. It is larger than the 1920 × 1080 screen, so no recording here
        // reaches it.
        auto frame = reader->frameAt(at, QSize(4000, 4000), 0.5);
        return frame ? *frame : QImage();
    }

    // Declared before the recorder so that it is destroyed after it: the folder and its movies are
    // deleted only once the recorder is gone.
    QTemporaryDir folder_;
    SystemScreenRecorder systemScreen_;
    // Refers into systemScreen_, which therefore has to be declared above it.
    ScreenRecorder& recorder_ = systemScreen_.recorder;
};

TEST_F(ScreenRecorderX11Test, ADisplayRecordingIsAnH264HighMovieOfTheScreensPixels) {
    const auto movie = record(2.0);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    const QFileInfo file(movie->url);
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("Orlune-"))) << file.fileName().toStdString();
    EXPECT_EQ(file.suffix(), QStringLiteral("mov"));
    EXPECT_EQ(file.absolutePath(), QFileInfo(folder_.path()).absoluteFilePath());
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(probed->video.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
    EXPECT_EQ(probed->video.value(QStringLiteral("width")).toInt(), 1920);
    EXPECT_EQ(probed->video.value(QStringLiteral("height")).toInt(), 1080);
    const double start = probed->video.value(QStringLiteral("start_time")).toString().toDouble();
    // The track's start is subtracted because it need not be zero: pictures from 0.1 s to 2.1 s
    // count as 2.0 s. The 0.3 s leaves room for the polling in record() and for stopping.
    EXPECT_NEAR(trackEnds(movie->url, 60).video - start, 2.0, 0.3);
    EXPECT_TRUE(probed->audio.empty());
    // Only the finished movie is left.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ScreenRecorderX11Test, WithoutASoundServerTheRecordingStillSucceeds) {
    if (qEnvironmentVariableIsSet("ORLUNE_TEST_SYSTEM_AUDIO")) GTEST_SKIP() << "a test sound source is set";
    recorder_.setIncludesAudio(true);
    const auto movie = record(1.0);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    EXPECT_GT(probed->videoSeconds(), 0.5);
    // No sound server: no sound track rather than one of silence.
    const bool soundServer = QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0;
    // QProcess::execute() gives a negative value when pactl is not installed, so that counts as no
    // sound server too. With a server running, nothing is claimed about the sound track.
    if (!soundServer) {
        EXPECT_TRUE(probed->audio.empty());
    }
}

// The injected sound source is read once per process: the check runs in a child.
TEST_F(ScreenRecorderX11Test, SystemSoundIsOneAacStereoTrackAlongThePictures) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORLUNE_TEST_SYSTEM_AUDIO"), QStringLiteral("audiotestsrc is-live=true"));
    // The pattern has to match one child test only, as the check on the output below counts
    // exactly one pass. A new child test with "Sound" in its name would break it.
    const ChildRun child = runChildTests(QStringLiteral("ScreenRecorderX11Child.*Sound*"), environment);
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // The exit code alone proves little: GoogleTest also exits with 0 when the filter matches
    // nothing or the test is skipped. This line shows that the child's test really ran.
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

// A sound source that cannot start leaves the recording without sound, and
// what is said about it blames the sound, never the screen's pictures.
TEST_F(ScreenRecorderX11Test, ASoundSourceThatFailsIsNamedAsTheSoundNotTheScreen) {
    QProcessEnvironment environment;
    // The socket path does not exist, so the source can be created but has no server to connect
    // to.
    environment.insert(QStringLiteral("ORLUNE_TEST_SYSTEM_AUDIO"),
                       QStringLiteral("pulsesrc server=unix:/nonexistent/orlune-no-sound-server"));
    const ChildRun child = runChildTests(QStringLiteral("ScreenRecorderX11Child.*BrokenAudioSource*"), environment);
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

TEST_F(ScreenRecorderX11Test, Mp4IsAnMpeg4File) {
    recorder_.format = QStringLiteral("mp4");
    const auto movie = record(0.5);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    EXPECT_TRUE(movie->url.endsWith(QStringLiteral(".mp4")));
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    EXPECT_TRUE(probed->formatName.contains(QStringLiteral("mp4"))) << probed->formatName.toStdString();
    // This is the check that separates the two formats, since ffprobe's format name contains "mp4"
    // for a .mov file as well.
    EXPECT_EQ(probed->majorBrand, QStringLiteral("isom"));
}

TEST_F(ScreenRecorderX11Test, ARegionRecordsItsOwnPixels) {
    X11Scene scene;
    scene.addWindow({QRect(300, 200, 400, 300), QColor(200, 40, 40), QStringLiteral("Red"), std::nullopt});
    scene.sync();
    recorder_.setTarget(ScreenRecorder::Target::region);
    // Lies wholly inside the window: x runs from 340 to 660 within 300 to 700, y from 240 to 420
    // within 200 to 500. Every recorded pixel should be red, so the average can be compared with
    // the window's colour.
    recorder_.regionRect = QRectF(340, 240, 320, 180);
    const auto movie = record(0.7);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(probed->video.value(QStringLiteral("height")).toInt(), 180);
    const QImage frame = frameOf(movie->url, 0.3);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(near(averageColour(frame), QColor(200, 40, 40))) << averageColour(frame).name().toStdString();
}

TEST_F(ScreenRecorderX11Test, AWindowRecordingShowsTheWindowAndEndsWhenItIsDestroyed) {
    // Held by pointer so that the window can be destroyed in the middle of the recording.
    auto scene = std::make_unique<X11Scene>();
    const uint32_t id = scene->addWindow({QRect(500, 300, 320, 240), QColor(30, 160, 60), QStringLiteral("Green"),
                                          QStringLiteral("Greenery")});
    scene->sync();
    awaitFuture(recorder_.refreshDisplays());
    recorder_.setSelectedWindowID(id);
    recorder_.setTarget(ScreenRecorder::Target::window);
    // record() is not used here because it calls stop() itself, and this recording has to end
    // without that.
    ASSERT_TRUE(awaitFuture(recorder_.start()).has_value());
    ASSERT_TRUE(spinUntil([&] { return recorder_.elapsed() >= 0.8; }, 30s));

    // Both spies are attached before the window goes, or a signal sent at once would be missed.
    QSignalSpy stopped(&recorder_, &ScreenRecorder::stoppedByItself);
    QSignalSpy ended(&recorder_, &ScreenRecorder::recordingEnded);
    scene.reset();  // the window goes
    ASSERT_TRUE(spinUntil([&] { return stopped.count() == 1; }, 20s));
    EXPECT_FALSE(recorder_.isRecording());
    // There is no further wait: by the time stoppedByItself is seen, recordingEnded must already
    // have been sent, and just once.
    EXPECT_EQ(ended.count(), 1);
    // The signal's second argument carries the movie as an optional. It has to hold one here,
    // because what was recorded before the window went is kept.
    const auto movie = stopped.at(0).at(1).value<std::optional<CapturedAsset>>();
    ASSERT_TRUE(movie.has_value());
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(probed->video.value(QStringLiteral("height")).toInt(), 240);
    // 0.2 s is well before the window was destroyed, which happened no earlier than 0.8 s into the
    // recording.
    const QImage frame = frameOf(movie->url, 0.2);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(near(averageColour(frame), QColor(30, 160, 60))) << averageColour(frame).name().toStdString();
    // The recording is already over, so a late stop() reports that nothing is being recorded
    // instead of handing out the movie again.
    EXPECT_EQ(awaitFuture(recorder_.stop()).error(), ScreenRecorderError::notRecording());
}

TEST_F(ScreenRecorderX11Test, TwoRecordingsInOneSecondGetTwoFiles) {
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        const auto movie = record(0.5);
        ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
        names.append(QFileInfo(movie->url).fileName());
    }
    EXPECT_NE(names[0], names[1]);
    // Hidden files are counted too, so a working file left behind by either recording would make
    // the number larger than two.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Monitors must exist before a process connects for its toolkit to see them
// as screens: the parent adds them and records in a child.
TEST_F(ScreenRecorderX11Test, ARegionOnASecondMonitorShowsThatMonitor) {
    // Splits the 1920-pixel screen into two halves of 960. The object must stay in scope until the
    // child has finished, as the child reads the layout when it connects.
    const ScopedMonitors monitors({{QStringLiteral("ORLUNE-LEFT"), QRect(0, 0, 960, 1080), QStringLiteral("screen")},
                                   {QStringLiteral("ORLUNE-RIGHT"), QRect(960, 0, 960, 1080), QStringLiteral("none")}});
    ASSERT_TRUE(monitors.ok());
    const ChildRun child = runChildTests(QStringLiteral("ScreenRecorderX11Child.*Monitor*"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

// Child tests carry the DISABLED_ prefix, so an ordinary run passes over them and the parent tests
// start them by name. The check in SetUp() also covers a run that includes disabled tests, where
// the environment or monitors they need would not be in place.
class ScreenRecorderX11Child : public ScreenRecorderX11Test {
    void SetUp() override {
        if (!isChildRun()) GTEST_SKIP() << "runs inside its parent test";
        ScreenRecorderX11Test::SetUp();
    }
};

TEST_F(ScreenRecorderX11Child, DISABLED_SoundTrack) {
    recorder_.setIncludesAudio(true);
    const auto movie = record(2.0);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    // An assertion, because front() below needs an element. Exactly one is asked for, so a second
    // sound track fails as well.
    ASSERT_EQ(probed->audio.size(), 1u);
    const QJsonObject& audio = probed->audio.front();
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    // Both tracks start together and end together.
    const double audioStart = audio.value(QStringLiteral("start_time")).toString().toDouble();
    const double videoStart = probed->video.value(QStringLiteral("start_time")).toString().toDouble();
    const TrackEnds ends = trackEnds(movie->url, 60);
    // Compares the tracks' lengths, each from its own start: sound from 0.02 s to 2.05 s and
    // pictures from 0 s to 2.0 s last 2.03 s and 2.0 s, which is within 0.1 s.
    EXPECT_NEAR(ends.audio - audioStart, ends.video - videoStart, 0.1)
        << "sound " << audioStart << "–" << ends.audio << ", pictures " << videoStart << "–" << ends.video;
}

TEST_F(ScreenRecorderX11Child, DISABLED_BrokenAudioSource) {
    // Created before the recording starts, so that lines logged while the sound source is failing
    // are in it.
    const LogRecord log;
    recorder_.setIncludesAudio(true);
    const auto movie = record(1.0);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    const auto probed = ffprobe(movie->url);
    ASSERT_TRUE(probed.has_value());
    EXPECT_TRUE(probed->audio.empty());
    const QStringList said = log.lines().filter(QStringLiteral("Recording without sound"));
    // Without this the loop below would pass on an empty list, having checked nothing.
    ASSERT_FALSE(said.isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    for (const QString& line : said) {
        EXPECT_TRUE(line.contains(QStringLiteral("The system sound could not be started"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("screen stream"))) << line.toStdString();
    }
}

TEST_F(ScreenRecorderX11Child, DISABLED_SecondMonitor) {
    X11Scene scene;
    scene.addWindow({QRect(0, 0, 960, 1080), QColor(40, 40, 200), QStringLiteral("Left"), std::nullopt});
    scene.addWindow({QRect(960, 0, 960, 1080), QColor(220, 200, 30), QStringLiteral("Right"), std::nullopt});
    scene.sync();
    awaitFuture(recorder_.refreshDisplays());
    // An assertion, because at(1) below needs a second display. One display here means that the
    // child did not see the monitors its parent added.
    ASSERT_EQ(recorder_.availableDisplays().size(), 2u);
    const MonitorInfo right = recorder_.availableDisplays().at(1);
    // Makes sure that the second entry is the right-hand monitor, as the region and the expected
    // colour below depend on it.
    ASSERT_EQ(right.pixels, QRect(960, 0, 960, 1080));
    recorder_.setTarget(ScreenRecorder::Target::region);
    // Counted from the chosen display's corner: x = 100 on the right monitor is x = 1060 on the
    // whole screen, inside the yellow window. Taken as a position on the whole screen it would
    // fall in the blue one, and the colour check would fail.
    recorder_.regionRect = QRectF(100, 100, 320, 180);
    recorder_.regionDisplayID = right.number;
    const auto movie = record(0.7);
    ASSERT_TRUE(movie.has_value()) << movie.error().errorDescription().toStdString();
    const QImage frame = frameOf(movie->url, 0.3);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(320, 180));
    EXPECT_TRUE(near(averageColour(frame), QColor(220, 200, 30))) << averageColour(frame).name().toStdString();
}

}  // namespace
