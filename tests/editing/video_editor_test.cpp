/*
 * Runs VideoEditor's duration, probe and export calls over small generated movies and measures the
 * files that come out. Each generated picture carries a code equal to its frame index, and the
 * sound carries clicks at chosen times, so a copy shows which source moments it kept and when they
 * play. The first fixture checks those generated movies on their own; the second makes sources in
 * one temporary folder, exports into another and reads the copies back through TestClips and
 * MovieProbe. An edit without adjustments takes the plain trim, one with adjustments takes the
 * graded export, and several tests run both against the same expectations. Refused or failed
 * exports must also leave the output folder empty, hidden files included.
 */
#include "editing/video_editor.h"

#include "support/media/movie_probe.h"
#include "support/media/test_clips.h"
#include "support/spin_until.h"

#include <QCryptographicHash>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <utility>
#include <vector>

namespace {

class TestClipsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QTemporaryDir folder;
};

// The fixtures themselves: a copy is only as well checked as its source is marked.
TEST_F(TestClipsTest, EveryFrameNamesItselfAndTheSoundClicksWhereAsked) {
    struct Case {
        const char* name;
        TestClips::Plan plan;
    };
    TestClips::Plan plain;
    plain.seconds = 2;
    TestClips::Plan turned = plain;
    // Plan sizes are those of the picture as shown, so a 90 degree plan with 240 × 320 is a
    // portrait clip whose stored pictures lie on their side.
    turned.size = QSize(240, 320);
    turned.rotation = 90;
    TestClips::Plan sound = plain;
    sound.audioChannels = 2;
    sound.audioRate = 44100;
    sound.clicks = {0.5, 1.25};
    TestClips::Plan aac = sound;
    aac.soundCodec = TestClips::Plan::SoundCodec::aac;
    aac.audioTracks = 2;
    const Case cases[] = {{"plain", plain}, {"turned", turned}, {"sound", sound}, {"aac", aac}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString file = path(QString::fromLatin1(test.name) + QStringLiteral(".mov"));
        ASSERT_TRUE(TestClips::make(file, test.plan));
        const auto frames = TestClips::decodeFrames(file);
        // Two seconds at 30 frames a second. The assertion stops the test before the loop judges
        // codes against the wrong number of frames.
        ASSERT_EQ(frames.size(), 60u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].code, std::optional<int>(int(i))) << i;
            EXPECT_NEAR(frames[i].seconds, i / 30.0, 0.002) << i;
        }
        // A movie without a display matrix gives no rotation at all, which counts here as the
        // plan's default of 0.
        EXPECT_EQ(TestClips::displayRotation(file).value_or(0), test.plan.rotation);
        const auto probe = MovieProbe::read(file);
        ASSERT_TRUE(probe);
        // The track count in a plan matters only when it asks for channels; a plan with no
        // channels must give a movie without sound streams.
        EXPECT_EQ(probe->audioStreams, test.plan.audioChannels > 0 ? test.plan.audioTracks : 0);
        for (int track = 0; track < probe->audioStreams; ++track) {
            const auto clicks = TestClips::clickTimes(file, track);
            // The counts must agree first, because the loop below indexes the plan's clicks by the
            // position of each click found.
            ASSERT_EQ(clicks.size(), test.plan.clicks.size());
            for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i], test.plan.clicks[i], 0.002);
        }
    }
}

// Keeps sources and copies in separate temporary folders, so whatever written() lists was left
// there by an export. Both folders vanish with the fixture, which is why a copy meant to be kept
// has to be copied out before the test ends.
class VideoEditorTest : public ::testing::Test {
protected:
    // A clip in the source folder.
    QString clip(const QString& name, const TestClips::Plan& plan) const {
        const QString path = QDir(sources.path()).filePath(name);
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // that return void. A clip that could not be made is reported here and the test goes on
        // with its path.
        EXPECT_TRUE(TestClips::make(path, plan)) << qPrintable(name);
        return path;
    }
    static TestClips::Plan small(double seconds) {
        TestClips::Plan plan;
        plan.size = QSize(160, 120);
        plan.seconds = seconds;
        return plan;
    }
    // Exports on the calling thread, keeping every progress value.
    std::expected<QString, EditorError> save(const QString& path, const VideoEditor::Edit& edit,
                                             std::vector<double>* progress = nullptr) const {
        return VideoEditor::exportClipNow(
            path, edit,
            [progress](double fraction) {
                // Tests that do not look at progress pass no vector, and the reports are then
                // dropped.
                if (progress) progress->push_back(fraction);
            },
            output.path());
    }
    // Every copy is an H.264 High 4:2:0 QuickTime movie.
    static void expectEditorMovie(const QString& path) {
        const auto probe = MovieProbe::read(path);
        // A fatal assertion leaves only this helper, not the test that called it, so callers that
        // need the probe read it again and assert on it themselves.
        ASSERT_TRUE(probe) << qPrintable(path);
        // Major brands are four characters long, so the QuickTime one is padded with two spaces.
        EXPECT_EQ(probe->majorBrand, QStringLiteral("qt  "));
        // A copy of a sound-only clip has no picture stream to describe; for it only the brand is
        // checked.
        if (probe->videoStreams == 0) return;
        EXPECT_EQ(probe->videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probe->videoProfile, 100);  // High
        EXPECT_EQ(probe->pixelFormat, QStringLiteral("yuv420p"));
    }
    // Hidden files are listed too, so a working file left behind under a dot name counts as
    // something written.
    QStringList written() const { return QDir(output.path()).entryList(QDir::Files | QDir::Hidden); }
    static VideoEditor::Edit range(double start, std::optional<double> end) {
        VideoEditor::Edit edit;
        edit.start = start;
        edit.end = end;
        return edit;
    }
    static ImageAdjustments square() {
        ImageAdjustments square;
        // Crops are fractions of the picture, given as left, top, width and height. On 1920 × 1080
        // this one starts 420 pixels in and is 1080 wide, which leaves 420 on the right: a centred
        // square.
        square.crop = ImageAdjustments::UnitRect{420.0 / 1920.0, 0, 1080.0 / 1920.0, 1};
        return square;
    }
    static ImageAdjustments brighter() {
        ImageAdjustments adjustments;
        // Enough of a change to send an export down the graded path, yet mild enough that the
        // frame codes can still be read from the copy.
        adjustments.exposure = 0.3f;
        return adjustments;
    }

    QTemporaryDir sources;
    QTemporaryDir output;
};

TEST_F(VideoEditorTest, TheRangeRunsFromTheStartOrZeroToTheEndOrTheClipsEnd) {
    const QString source = clip(QStringLiteral("three.mov"), small(3));
    struct Case {
        const char* name;
        VideoEditor::Edit edit;
        int firstCode;
        double seconds;
    };
    // At 30 frames a second the first code is the start times 30: 1 s gives 30 and 2.5 s gives 75.
    // A start of -2 counts as 0, so an end of 1 leaves one second, not three.
    const Case cases[] = {
        {"end absent", range(0, std::nullopt), 0, 3.0},
        {"negative start", range(-2, 1), 0, 1.0},
        {"middle", range(1, 2), 30, 1.0},
        {"to the end", range(2.5, std::nullopt), 75, 0.5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto result = save(source, test.edit);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        expectEditorMovie(*result);
        const auto frames = TestClips::decodeFrames(*result);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().code, test.firstCode);
        // The copy's clock starts again at zero, whatever the start of the range was.
        EXPECT_NEAR(frames.front().seconds, 0, 0.001);
        EXPECT_NEAR(double(frames.size()), test.seconds * 30, 1);
        const auto probe = MovieProbe::read(*result);
        ASSERT_TRUE(probe);
        EXPECT_NEAR(probe->videoEnd, test.seconds, 1.0 / 30 + 0.001);
        // Codes must rise by one from frame to frame, so a picture dropped, doubled or out of
        // order inside the copy is caught even where the count is within its tolerance.
        for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].code, *frames[0].code + int(i));
    }
}

TEST_F(VideoEditorTest, AnEndNotAfterTheStartIsRefusedAndWritesNothing) {
    const QString source = clip(QStringLiteral("clip.mov"), small(2));
    // The end must be strictly later, so 1 to 1 is refused as an empty range. In -3 to -1 the end
    // does come after the start as written, but the start counts as 0, and -1 is before that.
    for (const auto& edit : {range(1, 1), range(1.5, 0.5), range(-3, -1)}) {
        const auto result = save(source, edit);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().errorDescription(), QStringLiteral("The trim end must come after the start."));
    }
    EXPECT_TRUE(written().isEmpty()) << qPrintable(written().join(u','));
}

TEST_F(VideoEditorTest, APlainTrimReportsThreeStepsAndKeepsTheDisplayMatrix) {
    TestClips::Plan turned = small(3);
    turned.size = QSize(120, 160);
    turned.rotation = 90;
    // This array hides the fixture's folder of the same name for the rest of the test; clip()
    // still writes into the folder.
    const QString sources[] = {clip(QStringLiteral("flat.mov"), small(3)), clip(QStringLiteral("turned.mov"), turned)};
    for (const QString& source : sources) {
        SCOPED_TRACE(qPrintable(source));
        std::vector<double> progress;
        const auto result = save(source, range(1, 2), &progress);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        EXPECT_EQ(progress, (std::vector<double>{0.1, 0.95, 1.0}));
        expectEditorMovie(*result);
        const auto frames = TestClips::decodeFrames(*result);
        // The end is exclusive: 1 s to 2 s keeps codes 30 to 59, and frame 60, which starts
        // exactly at 2 s, is left out.
        ASSERT_EQ(frames.size(), 30u);
        EXPECT_EQ(frames.front().code, 30);
        EXPECT_EQ(frames.back().code, 59);
        EXPECT_EQ(TestClips::displayRotation(*result).value_or(0), TestClips::displayRotation(source).value_or(0));
    }
    // Makes sure the turned source really has a matrix. Without this the comparison above could
    // pass with both sides falling back to 0.
    EXPECT_EQ(TestClips::displayRotation(sources[1]), 90);
}

TEST_F(VideoEditorTest, AGradedExportReportsEveryTenthFrameAndThenTheEnd) {
    const QString source = clip(QStringLiteral("clip.mov"), small(2));
    std::vector<double> progress;
    VideoEditor::Edit edit = range(0, 1);
    edit.adjustments = brighter();
    const auto result = save(source, edit, &progress);
    ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
    // One second holds 30 frames, so the tenth and twentieth give 10/30 and 20/30. The next report
    // is 0.98 rather than 30/30, which keeps 1.0 for the very last one.
    const std::vector<double> expected{1.0 / 3, 2.0 / 3, 0.98, 1.0};
    // The sizes must match before the loop indexes both vectors.
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(progress[i], expected[i]);
    expectEditorMovie(*result);
}

TEST_F(VideoEditorTest, AGradedCopyKeepsTheSourcesTimingShiftedByTheStart) {
    const QString source = clip(QStringLiteral("five.mov"), small(5));
    VideoEditor::Edit edit = range(4, std::nullopt);
    edit.adjustments = brighter();
    const auto result = save(source, edit);
    ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
    const auto frames = TestClips::decodeFrames(*result);
    ASSERT_EQ(frames.size(), 30u);
    // Looks the picture up by its time in the copy, not by its place in the list, so wrong
    // timestamps fail even when the right pictures were kept. Half a second into a copy that
    // starts at 4 s is source time 4.5 s, and 4.5 × 30 is frame 135.
    const auto half = std::ranges::find_if(frames, [](const auto& frame) { return std::abs(frame.seconds - 0.5) < 0.001; });
    ASSERT_NE(half, frames.end());
    EXPECT_EQ(half->code, 135);
}

TEST_F(VideoEditorTest, AClipOfVaryingFrameRateKeepsEachFramesTime) {
    TestClips::Plan plan = small(2);
    // A second at 30 frames a second, then one at 12.
    for (int i = 0; i < 30; ++i) plan.frameTimes.push_back(i / 30.0);
    // Codes 30 to 41 belong to this slower second: code 33, for example, is shown at 1 + 3/12 =
    // 1.25 s.
    for (int i = 0; i < 12; ++i) plan.frameTimes.push_back(1 + i / 12.0);
    const QString source = clip(QStringLiteral("varying.mov"), plan);
    for (const bool graded : {false, true}) {
        SCOPED_TRACE(graded ? "graded" : "plain");
        VideoEditor::Edit edit = range(0.5, 1.5);
        if (graded) edit.adjustments = brighter();
        const auto result = save(source, edit);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        const auto frames = TestClips::decodeFrames(*result);
        // 15 frames from 0.5 s to 1 s, 6 from 1 s to 1.5 s.
        ASSERT_EQ(frames.size(), 21u);
        for (const auto& frame : frames) {
            ASSERT_TRUE(frame.code);
            // The code leads back to the time the picture had in the source, and the copy must
            // show it earlier by the start of the range. Code 33 moves from 1.25 s to 0.75 s. A
            // copy put on an even frame rate would miss these times.
            EXPECT_NEAR(frame.seconds, plan.frameTimes[std::size_t(*frame.code)] - 0.5, 0.002) << *frame.code;
        }
        // The picture at 15/30 s falls exactly on the start and is kept, so the start is inclusive
        // where the end is not.
        EXPECT_EQ(frames.front().code, 15);
    }
}

TEST_F(VideoEditorTest, TheGradedSizeIsTheRecipesShapeOnTheUprightPictureMadeEven) {
    TestClips::Plan wide;
    wide.size = QSize(1920, 1080);
    wide.seconds = 0.2;
    TestClips::Plan phone = wide;
    phone.size = QSize(1080, 1920);  // upright; stored 1920 × 1080 with a quarter turn
    phone.rotation = 90;
    const QString landscape = clip(QStringLiteral("wide.mov"), wide);
    const QString portrait = clip(QStringLiteral("phone.mov"), phone);
    ImageAdjustments turn;
    // One quarter turn swaps the sides, so 1920 × 1080 comes out as 1080 × 1920.
    turn.rotationQuarters = 1;
    ImageAdjustments odd;
    // The width comes to 1081 pixels, and the copy must be 1080 wide: an odd size goes down to the
    // even one below it, as 4:2:0 colour needs even sides.
    odd.crop = ImageAdjustments::UnitRect{0.1, 0, 1081.0 / 1920.0, 1};
    struct Case {
        const char* name;
        QString source;
        ImageAdjustments adjustments;
        QSize size;
        // False where the turn or the crop leaves the frame code in a state the test does not try
        // to read; those cases are judged by size and rotation alone.
        bool codeReadable;
    };
    const Case cases[] = {
        {"1:1", landscape, square(), {1080, 1080}, true},
        {"one turn", landscape, turn, {1080, 1920}, false},
        {"1081 wide", landscape, odd, {1080, 1080}, false},
        {"phone 1:1", portrait, [] {
             ImageAdjustments adjustments;
             // The crop is measured on the upright 1080 × 1920 picture: 420 rows down and 1080
             // rows high, a square. Taken on the stored 1920 × 1080 picture, the same fractions
             // would give a strip 1920 wide and about 607 high.
             adjustments.crop = ImageAdjustments::UnitRect{0, 420.0 / 1920.0, 1, 1080.0 / 1920.0};
             return adjustments;
         }(), {1080, 1080}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        VideoEditor::Edit edit = range(0, std::nullopt);
        edit.adjustments = test.adjustments;
        const auto result = save(test.source, edit);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        expectEditorMovie(*result);
        const auto probe = MovieProbe::read(*result);
        ASSERT_TRUE(probe);
        EXPECT_EQ(QSize(probe->width, probe->height), test.size);
        // Graded frames are upright as stored: the copy has no matrix.
        EXPECT_EQ(TestClips::displayRotation(*result).value_or(0), 0);
        if (test.codeReadable) {
            const auto frames = TestClips::decodeFrames(*result, false);
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames.front().code, 0);
        }
    }
}

TEST_F(VideoEditorTest, EverySoundTrackKeepsItsRateAndChannelsAndIsCutAndShiftedWithThePictures) {
    struct Case {
        const char* name;
        TestClips::Plan::SoundCodec codec;
        int tracks;
        bool graded;
    };
    // Both kinds of source sound go through both kinds of export, and the two-track cases show
    // that sound beyond the first track is not lost.
    const Case cases[] = {
        {"plain, 16-bit source", TestClips::Plan::SoundCodec::pcm, 1, false},
        {"graded, 16-bit source", TestClips::Plan::SoundCodec::pcm, 1, true},
        {"plain, two AAC tracks", TestClips::Plan::SoundCodec::aac, 2, false},
        {"graded, two AAC tracks", TestClips::Plan::SoundCodec::aac, 2, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestClips::Plan plan = small(5);
        plan.audioChannels = 2;
        plan.audioRate = 44100;
        plan.soundCodec = test.codec;
        plan.audioTracks = test.tracks;
        // One click on each side of the 4 s start, the first only 0.1 s before it, so sound cut
        // too early would bring in an extra click.
        plan.clicks = {3.9, 4.5};
        const QString source = clip(QStringLiteral("sound.mov"), plan);
        VideoEditor::Edit edit = range(4, std::nullopt);
        if (test.graded) edit.adjustments = brighter();
        const auto result = save(source, edit);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        expectEditorMovie(*result);
        const auto probe = MovieProbe::read(*result);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->audioStreams, test.tracks);
        // The copy's sound is AAC whether the source held PCM or AAC.
        EXPECT_EQ(probe->audioCodec, QStringLiteral("aac"));
        EXPECT_EQ(probe->audioSampleRate, 44100);
        EXPECT_EQ(probe->audioChannels, 2);
        // AAC comes in packets of 1024 samples, about 23 ms at 44100 Hz, so the sound may end a
        // packet or two away from the pictures.
        EXPECT_NEAR(probe->audioEnd, probe->videoEnd, 0.05);
        EXPECT_NEAR(probe->videoEnd, 1.0, 0.001);
        for (int track = 0; track < test.tracks; ++track) {
            // The click before the start is cut away; the one at 4.5 s plays at 0.5 s.
            const auto clicks = TestClips::clickTimes(*result, track);
            ASSERT_EQ(clicks.size(), 1u) << track;
            EXPECT_NEAR(clicks.front(), 0.5, 0.005) << track;
        }
        // Each case makes its source under the same name, so the old one goes before the next
        // round.
        QFile::remove(source);
    }
}

TEST_F(VideoEditorTest, AClipWithoutPicturesCanBeTrimmedButNotGraded) {
    TestClips::Plan plan = small(3);
    plan.video = false;
    plan.audioChannels = 1;
    plan.clicks = {1.5};
    const QString source = clip(QStringLiteral("voice.mov"), plan);
    VideoEditor::Edit graded = range(1, 2);
    graded.adjustments = brighter();
    const auto refused = save(source, graded);
    // Grading needs pictures, so this is refused, while the same range without adjustments
    // succeeds below.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().errorDescription(), QStringLiteral("This clip has no video track."));
    EXPECT_TRUE(written().isEmpty());

    std::vector<double> progress;
    const auto result = save(source, range(1, 2), &progress);
    ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
    // The same three steps as a plain trim with pictures.
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.95, 1.0}));
    expectEditorMovie(*result);
    const auto probe = MovieProbe::read(*result);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoStreams, 0);
    EXPECT_EQ(probe->audioStreams, 1);
    EXPECT_NEAR(probe->audioSeconds, 1.0, 0.05);
    const auto clicks = TestClips::clickTimes(*result);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(clicks.front(), 0.5, 0.005);
}

TEST_F(VideoEditorTest, APictureSizeTheEncoderCannotTakeIsRefusedAndWritesNothing) {
    const QString source = clip(QStringLiteral("clip.mov"), small(1));
    VideoEditor::Edit edit = range(0, std::nullopt);
    edit.adjustments.crop = ImageAdjustments::UnitRect{0.5, 0, 1.0 / 160, 1};  // one pixel wide: none once even
    const auto result = save(source, edit);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), EditorError::writeFailed(QStringLiteral("The writer rejected the video input.")));
    // This refusal names the writer and not the range, so the folder is checked for an output
    // begun and then left behind.
    EXPECT_TRUE(written().isEmpty()) << qPrintable(written().join(u','));
}

// A phone clip as a user edits it: trimmed, then the trimmed copy graded to
// a square. The copies are left in the build folder (editing-video/) for a
// person to play.
TEST_F(VideoEditorTest, APhoneClipTrimmedThenGradedToASquareStaysUprightWithSound) {
    TestClips::Plan phone;
    phone.size = QSize(540, 960);
    phone.rotation = 90;
    phone.seconds = 3;
    phone.audioChannels = 2;
    phone.soundCodec = TestClips::Plan::SoundCodec::aac;
    phone.clicks = {1.0, 2.0};
    phone.paint = [](cv::Mat& bgra, int index) {
        bgra.setTo(cv::Scalar(90, 60, 30, 255));
        // A bar that climbs the upright picture, so a player shows which way is up.
        const int top = bgra.rows - (index * 20) % bgra.rows;
        // The upper edge is held at row 0 for the last steps of the climb: at a lower edge of 20
        // the bar would otherwise begin at row -40, outside the picture.
        bgra.rowRange(std::max(0, top - 60), top).setTo(cv::Scalar(40, 200, 250, 255));
    };
    const QString source = clip(QStringLiteral("phone.mov"), phone);
    const auto trimmed = save(source, range(0.5, 2.5));
    ASSERT_TRUE(trimmed) << qPrintable(trimmed.error().errorDescription());
    EXPECT_EQ(TestClips::displayRotation(*trimmed), 90);

    VideoEditor::Edit square = range(0, std::nullopt);
    // On the upright 540 × 960 copy this is 210 rows down and 540 high, which gives the 540 × 540
    // checked below.
    square.adjustments.crop = ImageAdjustments::UnitRect{0, 420.0 / 1920.0, 1, 1080.0 / 1920.0};
    // The second export reads the first one's output, so the display matrix written by the trim
    // has to be understood again by the grade.
    const auto graded = save(*trimmed, square);
    ASSERT_TRUE(graded) << qPrintable(graded.error().errorDescription());
    for (const QString& copy : {*trimmed, *graded}) {
        SCOPED_TRACE(qPrintable(copy));
        expectEditorMovie(copy);
        const auto probe = MovieProbe::read(copy);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->audioStreams, 1);
        EXPECT_NEAR(probe->audioEnd, probe->videoEnd, 0.05);
        const auto frames = TestClips::decodeFrames(copy);
        // Both copies are held to the same numbers, because the grade keeps the whole of the trim:
        // 0.5 s to 2.5 s is 60 frames from code 15, and the clicks at 1 s and 2 s play at 0.5 s
        // and 1.5 s.
        ASSERT_EQ(frames.size(), 60u);
        EXPECT_EQ(frames.front().code, 15);
        const auto clicks = TestClips::clickTimes(copy);
        ASSERT_EQ(clicks.size(), 2u);
        EXPECT_NEAR(clicks[0], 0.5, 0.005);
        EXPECT_NEAR(clicks[1], 1.5, 0.005);
    }
    const auto probe = MovieProbe::read(*graded);
    ASSERT_TRUE(probe);
    EXPECT_EQ(QSize(probe->width, probe->height), QSize(540, 540));
    // No fallback to 0 here: the graded copy must carry no rotation at all.
    EXPECT_EQ(TestClips::displayRotation(*graded), std::nullopt);

    const QDir shots(qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/editing-video"));
    // Leaving the copies is a convenience; if the folder cannot be made, the test still passes
    // without them.
    if (shots.mkpath(QStringLiteral("."))) {
        for (const auto& [copy, name] : {std::pair{source, "phone.mov"}, std::pair{*trimmed, "phone-trimmed.mov"},
                                         std::pair{*graded, "phone-trimmed-square.mov"}}) {
            // QFile::copy does not overwrite, so a copy from an earlier run has to be removed or
            // it would stay in place of the new one.
            QFile::remove(shots.filePath(QString::fromLatin1(name)));
            QFile::copy(copy, shots.filePath(QString::fromLatin1(name)));
        }
    }
}

TEST_F(VideoEditorTest, AFileThatCannotBeOpenedGivesFfmpegsOwnSentence) {
    const QString broken = QDir(sources.path()).filePath(QStringLiteral("broken.mov"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closing flushes the bytes to disk before the editor opens the file by name.
    file.close();
    const auto length = VideoEditor::durationNow(broken);
    ASSERT_FALSE(length);
    const auto result = save(broken, range(0, 1));
    ASSERT_FALSE(result);
    const auto probe = VideoEditor::probeNow(broken);
    ASSERT_FALSE(probe);
    // Length, export and probe each open the file for themselves, and all three must report the
    // failure in the same way.
    for (const EditorError& error : {length.error(), result.error(), probe.error()}) {
        EXPECT_EQ(error.kind(), EditorError::Kind::platform);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid data found when processing input"));
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(VideoEditorTest, DataCutShortInsideTheRangeFailsToReadAndLeavesNoFile) {
    TestClips::Plan pictures = small(3);
    // With the index ahead of the data, the shortened file still opens and promises its full
    // length. The failure then comes while reading, not on opening.
    pictures.indexFirst = true;
    pictures.audioChannels = 1;
    // Sound alone decodes whatever bytes are there: only the index tells
    // that the end of the range is missing.
    TestClips::Plan sound = pictures;
    sound.video = false;
    sound.audioRate = 8000;
    struct Case {
        const char* name;
        TestClips::Plan plan;
        bool graded;
    };
    const Case cases[] = {{"plain", pictures, false}, {"graded", pictures, true}, {"sound only", sound, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString source = clip(QStringLiteral("short.mov"), test.plan);
        QFile file(source);
        ASSERT_TRUE(file.resize(file.size() * 6 / 10));
        // Keeps the first six tenths of the bytes. The range runs to the clip's end at 3 s, so it
        // must reach into what was cut off.
        VideoEditor::Edit edit = range(1, 3);
        if (test.graded) edit.adjustments = brighter();
        const auto result = save(source, edit);
        ASSERT_FALSE(result);
        // A read failure, as distinct from the platform error given for a file that cannot be
        // opened at all.
        EXPECT_EQ(result.error().kind(), EditorError::Kind::readFailed) << qPrintable(result.error().errorDescription());
        EXPECT_TRUE(written().isEmpty()) << qPrintable(written().join(u','));
        QFile::remove(source);
    }
}

TEST_F(VideoEditorTest, TwoExportsInOneSecondGiveTwoFilesAndLeaveTheSourceAlone) {
    const QString source = clip(QStringLiteral("clip.mov"), small(1));
    const auto hash = [&] {
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = hash();
    auto first = VideoEditor::exportClip(source, range(0, 0.5), {}, output.path());
    // Started without waiting for the first, from the same source into the same folder, so the two
    // copies must settle on different names even when made at the same moment.
    auto second = VideoEditor::exportClip(source, range(0.5, 1), {}, output.path());
    ASSERT_TRUE(spinUntil([&] { return first.isFinished() && second.isFinished(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(first.result()) << qPrintable(first.result().error().errorDescription());
    ASSERT_TRUE(second.result()) << qPrintable(second.result().error().errorDescription());
    EXPECT_NE(*first.result(), *second.result());
    EXPECT_EQ(written().size(), 2) << qPrintable(written().join(u','));
    // The source must be the same byte for byte after both exports.
    EXPECT_EQ(hash(), before);
}

TEST_F(VideoEditorTest, TheCopyAppearsUnderItsNameOnlyWhenItIsComplete) {
    const QString source = clip(QStringLiteral("clip.mov"), small(2));
    QMutex mutex;
    QStringList seen;
    VideoEditor::Edit edit = range(0, 2);
    edit.adjustments = brighter();
    auto future = VideoEditor::exportClip(
        source, edit,
        [&](double fraction) {
            // Whatever a folder watcher would see while the copy is written.
            const QMutexLocker lock(&mutex);
            // The last report, 1.0, is left out because the finished copy may have its name by
            // then. Hidden files are not listed here, so a working file under a dot name is
            // allowed while the export runs.
            if (fraction < 1.0) seen += QDir(output.path()).entryList(QDir::Files);
            // Progress arrives on a worker thread, so a callback that touches widgets has to pass
            // the value on to the main thread itself.
            EXPECT_NE(QThread::currentThread(), qApp->thread());
        },
        output.path());
    ASSERT_TRUE(spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(future.result()) << qPrintable(future.result().error().errorDescription());
    EXPECT_TRUE(seen.isEmpty()) << qPrintable(seen.join(u','));
    // Once finished, hidden files count as well: the copy must be alone in the folder, with no
    // working file beside it.
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(*future.result()).fileName()});
}

TEST_F(VideoEditorTest, ALengthAndAProbeComeFromTheEditingPool) {
    TestClips::Plan turned = small(2);
    turned.size = QSize(120, 160);
    turned.rotation = 90;
    turned.audioChannels = 1;
    const QString source = clip(QStringLiteral("turned.mov"), turned);
    auto length = VideoEditor::duration(source);
    auto probe = VideoEditor::probe(source);
    ASSERT_TRUE(spinUntil([&] { return length.isFinished() && probe.isFinished(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(length.result());
    EXPECT_NEAR(*length.result(), 2.0, 0.05);
    ASSERT_TRUE(probe.result());
    // The size is given as shown, with the quarter turn applied; the stored pictures are 160 ×
    // 120.
    EXPECT_EQ(probe.result()->uprightSize, QSize(120, 160));
    EXPECT_TRUE(probe.result()->hasAudio);
}

}  // namespace

// A still screen is recorded as a few pictures far apart; the copy of it
// still lasts as long as the length the editor shows as kept.
TEST_F(VideoEditorTest, ACopyOfAStillScreenLastsAsLongAsTheRangeKept) {
    struct Case {
        const char* name;
        int audioChannels;
        VideoEditor::Edit edit;
        bool graded;
    };
    const Case cases[] = {
        {"whole, graded, silent", 0, range(0, std::nullopt), true},
        {"whole, graded, with sound", 2, range(0, std::nullopt), true},
        {"trimmed, plain, silent", 0, range(0.5, std::nullopt), false},
        {"middle, plain, with sound", 2, range(0.5, 3.25), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestClips::Plan plan = small(4);
        // The last picture starts at 3.6 s although the plan lasts 4 s, so the sound can run on
        // after the pictures end.
        plan.frameTimes = {0, 1, 2, 3, 3.6};
        plan.audioChannels = test.audioChannels;
        const QString source = clip(QStringLiteral("still-%1.mov").arg(test.audioChannels), plan);
        const auto length = VideoEditor::durationNow(source);
        ASSERT_TRUE(length);
        VideoEditor::Edit edit = test.edit;
        if (test.graded) edit.adjustments = brighter();
        // The length kept is worked out as the export sees the range: no end means the clip's
        // length, and a negative start counts as 0. From 0.5 to 3.25 that is 2.75 s.
        const double kept = edit.end.value_or(*length) - std::max(edit.start, 0.0);
        const auto result = save(source, edit);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        const auto probe = MovieProbe::read(*result);
        ASSERT_TRUE(probe);
        EXPECT_NEAR(probe->durationSeconds, kept, 1.0 / 30 + 0.001) << "the source lasts " << *length;
        // The pictures end with the range, or where the source's end.
        const double picturesEnd = std::min(kept, plan.frameTimes.back() + 1.0 / 30 - std::max(edit.start, 0.0));
        EXPECT_NEAR(probe->videoEnd, picturesEnd, 0.002);
        const auto frames = TestClips::decodeFrames(*result);
        ASSERT_FALSE(frames.empty());
        // A start of 0.5 s falls between the pictures at 0 s and 1 s. The one from 0 s is still on
        // show then, so it must open the copy at time 0 instead of leaving a gap until the next.
        EXPECT_NEAR(frames.front().seconds, 0, 0.001) << "the picture on show at the start opens the copy";
    }
}
