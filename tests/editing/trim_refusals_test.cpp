/*
 * Tests video exports whose stored pictures cannot simply be copied, and exports from a file with
 * a damaged tail. The fixture makes a numbered master clip; ffmpeg or a small libav remuxer
 * derives the awkward variants, and the editor exports a range of them. Decoded frame numbers then
 * show whether both cuts are exact, while probes and picture hashes show that the video was
 * encoded anew. The damage test overwrites the master from a known picture on and compares ranges
 * that reach it with ranges that stop before. ffmpeg and ffprobe must be installed.
 */
#include "editing/video_editor.h"

#include "support/media/ffprobe.h"
#include "support/media/movie_probe.h"
#include "support/media/test_clips.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <memory>
#include <optional>

namespace {

// One picture's duration at 30 a second, used as the tolerance for where the video ends.
constexpr double kFrame = 1.0 / 30;

bool runFfmpeg(const QStringList& arguments) {
    QProcess process;
    // With -y ffmpeg overwrites an existing file instead of asking, and -v error keeps its output
    // down to what is worth showing in a failure.
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    // waitForFinished is also false when the program could not be started, so a missing ffmpeg is
    // reported as a failure too.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().constData();
        return false;
    }
    return true;
}

// Where each stored picture starts in the file, with its time, in file order.
std::vector<std::pair<double, qint64>> picturePlaces(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                              QStringLiteral("packet=pts_time,pos"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0"), path});
    std::vector<std::pair<double, qint64>> places;
    // A failed probe gives an empty list, so callers must check the size before indexing.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return places;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u',');
        if (fields.size() == 2) places.emplace_back(fields[0].toDouble(), fields[1].toLongLong());
    }
    return places;
}

struct InputCloser {
    // libav takes the pointer's address in order to null it; here that clears just the parameter,
    // as unique_ptr is already giving the pointer up.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        // Freeing an output context does not close the file opened for it with avio_open, so that
        // comes first, while the context still holds it.
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The same movie with its H.264 samples' NAL units behind two-byte lengths
// instead of four (the record says so), as some encoders store them; no
// program offers that, so the samples are rewritten here.
bool withTwoByteNalLengths(const QString& from, const QString& to) {
    AVFormatContext* rawInput = nullptr;
    if (avformat_open_input(&rawInput, QFile::encodeName(from).constData(), nullptr, nullptr) < 0) return false;
    const std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (avformat_find_stream_info(rawInput, nullptr) < 0) return false;
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "mov", QFile::encodeName(to).constData()) < 0) return false;
    const std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    int video = -1;
    for (unsigned i = 0; i < rawInput->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(rawOutput, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, rawInput->streams[i]->codecpar) < 0) return false;
        // Tags belong to a container; zero lets the mov muxer choose its own for the codec.
        stream->codecpar->codec_tag = 0;
        stream->time_base = rawInput->streams[i]->time_base;
        if (stream->codecpar->codec_id == AV_CODEC_ID_H264) {
            // An H.264 configuration record starts with version 1, whereas a start-code stream
            // begins with zeros and has no length field to change.
            if (stream->codecpar->extradata_size < 7 || stream->codecpar->extradata[0] != 1) return false;
            // The low two bits hold the length size less one, and the six above them are reserved
            // ones: 0xff means four bytes, 0xfd two. This must happen before the header is
            // written, because the muxer works from these parameters.
            stream->codecpar->extradata[4] = 0xfd;  // lengthSizeMinusOne = 1
            video = int(i);
        }
    }
    if (video < 0 || avio_open(&rawOutput->pb, QFile::encodeName(to).constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(rawOutput, nullptr) < 0)
        return false;
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    while (av_read_frame(rawInput, packet.get()) >= 0) {
        const int index = packet->stream_index;
        if (index == video) {
            QByteArray shorter;
            // Each turn takes one NAL unit: a four-byte big-endian length, then that many bytes. A
            // unit of 5 bytes goes from 00 00 00 05 plus data to 00 05 plus data, so a packet
            // shrinks by two bytes per unit.
            for (int at = 0; at + 4 <= packet->size;) {
                const std::uint32_t length = std::uint32_t(packet->data[at]) << 24 | std::uint32_t(packet->data[at + 1]) << 16 |
                                             std::uint32_t(packet->data[at + 2]) << 8 | packet->data[at + 3];
                // A length over 65535 has no two-byte form, and one that runs past the packet
                // means the samples do not use four-byte lengths. The sum is made in qsizetype so
                // that it cannot overflow an int.
                if (length > 0xffff || at + 4 + qsizetype(length) > packet->size) return false;
                shorter.append(char(length >> 8)).append(char(length & 0xff));
                shorter.append(reinterpret_cast<const char*>(packet->data + at + 4), qsizetype(length));
                at += 4 + int(length);
            }
            const std::unique_ptr<AVPacket, PacketFreer> rewritten(av_packet_alloc());
            if (av_new_packet(rewritten.get(), int(shorter.size())) < 0) return false;
            std::memcpy(rewritten->data, shorter.constData(), std::size_t(shorter.size()));
            // Copies the timestamps, flags and stream index but not the data. It has to follow
            // av_new_packet, which resets those fields.
            av_packet_copy_props(rewritten.get(), packet.get());
            // av_packet_move_ref overwrites its target without releasing it, so the old data must
            // be let go first.
            av_packet_unref(packet.get());
            av_packet_move_ref(packet.get(), rewritten.get());
        }
        // Writing the header may change an output stream's time base, so times are converted from
        // the input's base to the one now in force.
        av_packet_rescale_ts(packet.get(), rawInput->streams[index]->time_base, rawOutput->streams[index]->time_base);
        // The byte position refers to the source file; −1 marks it as unknown for the new one.
        packet->pos = -1;
        // The muxer takes over the packet's data and leaves it blank, ready for the next read.
        if (av_interleaved_write_frame(rawOutput, packet.get()) < 0) return false;
    }
    return av_write_trailer(rawOutput) >= 0;
}

class TrimRefusalsTest : public ::testing::Test {
protected:
    // Four seconds at 30 a second with a key picture each second, with sound:
    // every picture names its frame.
    QString master(const TestClips::Plan& changes = {}) const {
        // The values set below win over the caller's; other fields, such as indexFirst, pass
        // through.
        TestClips::Plan plan = changes;
        plan.size = QSize(320, 240);
        plan.seconds = 4;
        plan.bPictures = false;
        plan.audioChannels = 2;
        const QString path = QDir(sources.path()).filePath(QStringLiteral("master-%1.mov").arg(++made_));
        EXPECT_TRUE(TestClips::make(path, plan));
        return path;
    }
    QString named(const QString& name) const { return QDir(sources.path()).filePath(name); }
    std::expected<QString, EditorError> save(const QString& path, double start, double end, bool graded = false) const {
        VideoEditor::Edit edit;
        edit.start = start;
        edit.end = end;
        // A small exposure change is enough to make the export a graded one, so the same ranges
        // can be tried both ways.
        if (graded) edit.adjustments.exposure = 0.3f;
        return VideoEditor::exportClipNow(path, edit, {}, output.path());
    }
    // Hidden files count as well, so a partial file left under a dotted name would be noticed.
    QStringList written() const { return QDir(output.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir sources;
    QTemporaryDir output;
    // Numbers the masters so that a second one in a test does not replace the first; mutable
    // because master() is const.
    mutable int made_ = 0;
};

// Clips whose stored pictures the trim cannot copy soundly are encoded
// whole instead, exact to the frame at both cuts, the sound cut with them,
// and nothing of the source's stored pictures in the copy.
TEST_F(TrimRefusalsTest, EachClipTheCopyRefusesIsTranscodedExactToTheFrame) {
    const QString plain = master();
    // A key picture every 30 frames, which is one second, and none added at scene changes, so the
    // cuts fall at known distances from key pictures.
    const QStringList keyframesEachSecond{QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-keyint_min"),
                                          QStringLiteral("30"), QStringLiteral("-sc_threshold"), QStringLiteral("0")};
    struct Case {
        const char* name;
        // Run inside the loop, after the trace is set, so a failure while making a clip is
        // reported under its case's name.
        std::function<QString()> make;
        double start;
        double end;
    };
    // The order matters: the last case only names the file that the two-byte case creates. Key
    // pictures lie on whole seconds, so 1.5 starts between two of them and 1.2 to 1.8 contains
    // none.
    const Case cases[] = {
        {"HEVC",
         [&] {
             const QString path = named(QStringLiteral("hevc.mov"));
             runFfmpeg(QStringList{QStringLiteral("-i"), plain, QStringLiteral("-c:v"), QStringLiteral("libx265"),
                                   QStringLiteral("-x265-params"), QStringLiteral("keyint=30:min-keyint=30:scenecut=0:log-level=error"),
                                   QStringLiteral("-tag:v"), QStringLiteral("hvc1"), QStringLiteral("-c:a"), QStringLiteral("copy"), path});
             return path;
         },
         1.5, 3.5},
        {"10-bit",
         [&] {
             const QString path = named(QStringLiteral("ten-bit.mov"));
             runFfmpeg(QStringList{QStringLiteral("-i"), plain, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p10le")} +
                       keyframesEachSecond + QStringList{QStringLiteral("-c:a"), QStringLiteral("copy"), path});
             return path;
         },
         1.5, 3.5},
        {"two-byte NAL lengths",
         [&] {
             const QString path = named(QStringLiteral("two-byte.mov"));
             EXPECT_TRUE(withTwoByteNalLengths(plain, path));
             return path;
         },
         1.5, 3.5},
        {"an open group of pictures",
         [&] {
             const QString path = named(QStringLiteral("open-gop.mov"));
             // In an open group, B pictures shown before a key picture may refer to the group
             // before it, so a copy starting at that key picture would lack what they need. Hence
             // the B pictures here, which the master does not have.
             runFfmpeg(QStringList{QStringLiteral("-i"), plain, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                   QStringLiteral("-bf"), QStringLiteral("3"), QStringLiteral("-x264-params"),
                                   QStringLiteral("open-gop=1")} +
                       keyframesEachSecond + QStringList{QStringLiteral("-c:a"), QStringLiteral("copy"), path});
             return path;
         },
         1.5, 3.5},
        {"no key picture in the range", [&] { return plain; }, 1.2, 1.8},
        // The two-byte clip made above, from its first picture.
        {"two-byte NAL lengths, from the clip's start", [&] { return named(QStringLiteral("two-byte.mov")); }, 0.0, 1.5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString source = test.make();
        ASSERT_TRUE(QFile::exists(source));
        const auto stored = Ffprobe::read(source);
        ASSERT_TRUE(stored);
        ASSERT_GE(stored->videoTimes.size(), 119u) << "the clip made holds its pictures";

        const auto result = save(source, test.start, test.end);
        ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
        // For 1.5 to 3.5 this gives first 45 and count 60, so frames 45 to 104 are expected.
        // Rounding guards against products that land just below a whole number.
        const int first = int(std::lround(test.start * 30));
        const int count = int(std::lround((test.end - test.start) * 30));
        const auto frames = TestClips::decodeFrames(*result);
        // Must stop the test on a mismatch, because the loop and front() below rely on this many
        // frames.
        ASSERT_EQ(int(frames.size()), count);
        for (int i = 0; i < count; ++i) EXPECT_EQ(frames[std::size_t(i)].code, first + i) << i;
        EXPECT_NEAR(frames.front().seconds, 0, 0.001);

        const auto probe = MovieProbe::read(*result);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(probe->pixelFormat, QStringLiteral("yuv420p"));
        EXPECT_NEAR(probe->videoEnd, test.end - test.start, kFrame + 0.001);
        EXPECT_NEAR(probe->audioEnd, test.end - test.start, 0.01);

        // Encoded again: not one stored picture of the source's is in the copy.
        const QStringList sourcePictures = ffprobePictureHashes(source);
        // With no hashes for the source, the loop below would find no match and pass without
        // proving anything.
        ASSERT_FALSE(sourcePictures.isEmpty());
        for (const QString& picture : ffprobePictureHashes(*result)) EXPECT_FALSE(sourcePictures.contains(picture));
        QFile::remove(*result);
    }
}

// A clip whose data is damaged from some moment on: a range that reaches the
// damage fails with a sentence that says from when, the plain trim and the
// graded export alike, and leaves nothing; a range that ends before it is saved.
TEST_F(TrimRefusalsTest, ARangeReachingADamagedTailSaysFromWhenAndARangeBeforeItIsSaved) {
    TestClips::Plan plan;
    plan.indexFirst = true;  // the index before the data, so the file opens whatever follows
    const QString source = master(plan);
    const auto places = picturePlaces(source);
    // Exactly 120 pictures, stored in display order since the master has no B pictures, make index
    // 66 the picture at 66 / 30 = 2.2 s.
    ASSERT_EQ(places.size(), 120u);
    // Every byte from the picture at 2.2 s on is noise.
    const qint64 damage = places[66].second;
    {
        // The enclosing block closes the file, which flushes the noise to disk before the first
        // export reads it.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        ASSERT_TRUE(file.seek(damage));
        QByteArray noise(size - damage, '\0');
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator random(17);
        for (char& byte : noise) byte = char(random.bounded(256));
        // The noise replaces the tail byte for byte; the file keeps its length and the offsets in
        // the index stay valid.
        ASSERT_EQ(file.write(noise), noise.size());
    }
    // The damage at 2.2 s is named in whole seconds, rounded down, so a range that ends before the
    // stated time also ends before the damage.
    const QString sentence = QStringLiteral(
        "The clip could not be read: its data is damaged or missing from 0:02 on; a range that ends before then can be saved.");
    for (const bool graded : {false, true}) {
        SCOPED_TRACE(graded ? "graded" : "plain");
        // The last start lies after the 0:02 in the sentence yet before the damage itself, and
        // must give the same error.
        for (const double start : {0.5, 1.5, 2.1}) {
            SCOPED_TRACE(start);
            const auto reaching = save(source, start, 3.5, graded);
            ASSERT_FALSE(reaching);
            EXPECT_EQ(reaching.error().kind(), EditorError::Kind::readFailed);
            EXPECT_EQ(reaching.error().errorDescription(), sentence);
            EXPECT_TRUE(written().isEmpty()) << qPrintable(written().join(u','));
        }

        // To the moment named, and to the last whole picture: what follows
        // the range is never decoded.
        for (const double end : {2.0, 2.2}) {
            SCOPED_TRACE(end);
            const auto before = save(source, 0.5, end, graded);
            ASSERT_TRUE(before) << qPrintable(before.error().errorDescription());
            const auto frames = TestClips::decodeFrames(*before);
            // Ending at 2.2 gives 51 frames, numbers 15 to 65; the first damaged one is 66, just
            // outside the range.
            const int count = int(std::lround((end - 0.5) * 30));
            ASSERT_EQ(int(frames.size()), count);
            for (int i = 0; i < count; ++i) EXPECT_EQ(frames[std::size_t(i)].code, 15 + i) << i;
            // The plain pass must leave the folder empty, or the graded pass would find this file
            // when it checks that a failed export wrote nothing.
            QFile::remove(*before);
        }
    }
}

}  // namespace
