/*
 * Runs AudioCleanup::process on small movies written here and checks the new movie, the reported
 * progress, the folders and the untouched source. makeClip encodes generated speech and pictures,
 * and withoutSoundBetween cuts a hole in such a clip. Results are read back in two ways:
 * decodeSound gives the samples that are heard, readStream the stored packets, which show whether
 * a track was copied or encoded anew. The fixture points the runtime folder at a temporary one
 * before any work folder is asked for, and its clean waits for the result. The last tests kill a
 * clean-up in a child process and check what discardLeftovers removes.
 */
#include "editing/audio_cleanup.h"

#include "core/capture_file_naming.h"
#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_writer.h"
#include "media/sound/audio_buffer.h"
#include "platform/files/private_folder.h"
#include "support/media/movie_probe.h"

#include <opencv2/core.hpp>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

// Clips written for these tests (a small generator of their own: H.264
// pictures and AAC sound tracks of any rate, channel count and start).
struct SoundPlan {
    int rate = 48000;
    int channels = 1;
    double start = 0;  // seconds
};
struct ClipPlan {
    // False gives a movie with no picture track at all.
    bool picture = true;
    // One entry for each sound track, in track order; empty gives a clip without sound.
    std::vector<SoundPlan> sounds;
    double seconds = 2;
};

// Speech-like sound: a voice-band tone in syllables over a mains hum and a
// little noise, a different tone in each channel.
float speech(int channel, double t, unsigned& noise) {
    // A linear congruential step, whose unsigned overflow wraps by rule. The caller keeps the
    // state, so a clip's noise runs on from sample to sample and is the same on each run.
    noise = noise * 1664525u + 1013904223u;
    // The upper 24 bits make a number from 0 up to 1, moved and scaled to a hiss within ±0.005.
    const double hiss = (double(noise >> 8) / double(1u << 24) - 0.5) * 0.01;
    // Swings between 0.1 and 1.0 three times a second, so the voice fades but never stops.
    const double syllables = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 3 * t);
    // Channel 0 speaks at 300 Hz, channel 1 at 550 Hz. All parts at their peaks add up to about
    // 0.445, so the fixture itself never clips.
    const double voice = 0.3 * syllables * std::sin(2 * std::numbers::pi * (300 + 250 * channel) * t) +
                         0.08 * syllables * std::sin(2 * std::numbers::pi * 2800 * t);
    const double hum = 0.06 * std::sin(2 * std::numbers::pi * 60 * t);
    return float(voice + hum + hiss);
}

bool makeClip(const QString& path, const ClipPlan& plan) {
    MovieWriterSettings settings;
    settings.path = path;
    settings.container = MovieContainer::mov;
    settings.width = 160;
    settings.height = 120;
    settings.frameRate = 10;
    // One tick is one picture, a tenth of a second, so the loop's step number serves as the
    // picture's time.
    settings.timeBase = {1, 10};
    settings.preset = QStringLiteral("ultrafast");
    settings.picture = plan.picture ? MovieWriterSettings::Picture::encoded : MovieWriterSettings::Picture::none;
    // A track's start is handed over in its own samples: 0.2 s at 48000 Hz is 9600.
    for (const SoundPlan& sound : plan.sounds)
        settings.audioTracks.push_back(
            {{sound.rate, sound.channels, 128000}, std::int64_t(std::llround(sound.start * sound.rate))});
    settings.fragmented = false;
    auto writer = MovieWriter::create(settings);
    if (!writer) return false;
    unsigned noise = 1;
    const int steps = int(std::lround(plan.seconds * 10));
    for (int step = 0; step < steps; ++step) {
        if (plan.picture) {
            // The brightness moves by 5 with each picture, from 40 up to 235 at most and then
            // round again, so neighbouring pictures differ.
            const cv::Mat picture(120, 160, CV_8UC4, cv::Scalar(40 + step * 5 % 200, 90, 160, 255));
            if (!(*writer)->appendVideo(picture, step)) return false;
        }
        for (std::size_t track = 0; track < plan.sounds.size(); ++track) {
            const SoundPlan& sound = plan.sounds[track];
            // Sound is written in slices of a tenth of a second, beside the pictures. A track that
            // starts at 0.2 s has from = 9600 in steps 0 and 1, not before to, so both are skipped
            // and its first slice is step 2's.
            const std::int64_t from = std::max(std::llround(step * 0.1 * sound.rate), std::llround(sound.start * sound.rate));
            // Rounded just as the next step rounds its start, so slices meet without a gap or an
            // overlap at any rate.
            const std::int64_t to = std::llround((step + 1) * 0.1 * sound.rate);
            if (to <= from) continue;
            AudioBuffer buffer;
            buffer.sampleRate = sound.rate;
            buffer.channels = sound.channels;
            // The buffer is sized in bytes and holds interleaved floats: one sample of each
            // channel, then the next moment.
            buffer.samples.resize(qsizetype(to - from) * sound.channels * qsizetype(sizeof(float)));
            auto* samples = reinterpret_cast<float*>(buffer.samples.data());
            // The time counts from the movie's start, not the track's, so a late track begins in
            // the middle of the speech. Adding the track number gives a second track another tone.
            for (std::int64_t n = from; n < to; ++n)
                for (int channel = 0; channel < sound.channels; ++channel)
                    *samples++ = speech(channel + int(track), double(n) / sound.rate, noise);
            if (!(*writer)->appendAudio(int(track), buffer, from)) return false;
        }
    }
    return bool((*writer)->finish());
}

// A copy of `source` whose sound packets from `from` to `to` seconds are
// left out, as a lost stretch of a recording leaves them: the packets after
// keep their times, so the sound has a hole.
bool withoutSoundBetween(const QString& source, const QString& target, double from, double to) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(source).constData(), nullptr, nullptr) < 0) return false;
    // Owned from here on, so each early return below closes the input.
    const Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return false;
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "mov", QFile::encodeName(target).constData()) < 0)
        return false;
    const Ffmpeg::OutputContextPtr output(rawOutput);
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        AVStream* stream = avformat_new_stream(output.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, input->streams[index]->codecpar) < 0) return false;
        // The tag belongs to the source's container; 0 lets the new muxer choose its own.
        stream->codecpar->codec_tag = 0;
        // Only a wish: writing the header may settle on another time base, which is why packets
        // are rescaled to the output stream's own.
        stream->time_base = input->streams[index]->time_base;
    }
    if (avio_open(&output->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(output.get(), nullptr) < 0) return false;
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream& in = *input->streams[packet->stream_index];
        const double at = double(packet->pts) * av_q2d(in.time_base);
        // Judged by where a packet starts, with `from` included and `to` not. Picture packets are
        // all kept.
        const bool lost = in.codecpar->codec_type == AVMEDIA_TYPE_AUDIO && at >= from && at < to;
        if (!lost) {
            av_packet_rescale_ts(packet.get(), in.time_base, output->streams[packet->stream_index]->time_base);
            // The byte position was the source file's and means nothing in the new one.
            packet->pos = -1;
            if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return false;
        }
        // Writing takes over the packet's data and leaves it blank; a packet that was left out
        // still holds its data and is released here.
        av_packet_unref(packet.get());
    }
    // The mov index is written with the trailer, so without this step the file could not be
    // opened.
    return av_write_trailer(output.get()) >= 0;
}

// A stream's sound, decoded: a plane of floats per channel.
struct Sound {
    int rate = 0;
    double start = 0;  // seconds: where the first decoded sample plays
    std::vector<std::vector<float>> channels;
};

// The `ordinal`th stream of `type`'s index in the file, or -1.
int streamIndex(const AVFormatContext& input, AVMediaType type, int ordinal) {
    // The count goes down only at streams of the right type, because && stops before it at others.
    // With ordinal 1, the first sound stream turns 1 into 0 and the second matches.
    for (unsigned index = 0; index < input.nb_streams; ++index)
        if (input.streams[index]->codecpar->codec_type == type && ordinal-- == 0) return int(index);
    return -1;
}

// Decodes one sound stream whole, frame after frame, without looking at the gaps between their
// times. Any failure before the decoder opens returns a Sound with rate 0 and no channels.
Sound decodeSound(const QString& path, int ordinal = 0) {
    Sound sound;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return sound;
    const Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return sound;
    const int index = streamIndex(*input, AVMEDIA_TYPE_AUDIO, ordinal);
    if (index < 0) return sound;
    const AVStream& stream = *input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    Ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream.codecpar);
    // Tells the decoder the unit of the packets' times, which it needs to move a time when it
    // trims samples from a frame.
    decoder->pkt_timebase = stream.time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return sound;
    sound.rate = decoder->sample_rate;
    sound.channels.resize(std::size_t(decoder->ch_layout.nb_channels));
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    Ffmpeg::FramePtr frame(av_frame_alloc());
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // True only until the first samples are stored, so the start is that of the first
            // decoded frame and later frames leave it alone.
            if (sound.channels.front().empty() && frame->best_effort_timestamp != AV_NOPTS_VALUE)
                sound.start = double(frame->best_effort_timestamp) * av_q2d(stream.time_base);
            // The native AAC decoder gives planar float.
            for (std::size_t channel = 0; channel < sound.channels.size(); ++channel) {
                // extended_data has a pointer for each channel, even where a frame has more of
                // them than data can hold.
                const auto* plane = reinterpret_cast<const float*>(frame->extended_data[channel]);
                sound.channels[channel].insert(sound.channels[channel].end(), plane, plane + frame->nb_samples);
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) receive();
        av_packet_unref(packet.get());
    }
    // An empty packet ends the stream and makes the decoder hand over frames it still holds back;
    // without it the end of the sound could be missing.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return sound;
}

struct StoredPacket {
    QByteArray data;
    std::int64_t pts = 0;
    std::int64_t dts = 0;
    AVRational timeBase{0, 1};
    // Times are compared as moments, not as numbers, because the two files may count in different
    // units: 3 ticks of 1/10 s equal 3840 ticks of 1/12800 s.
    bool operator==(const StoredPacket& other) const {
        return data == other.data && av_compare_ts(pts, timeBase, other.pts, other.timeBase) == 0 &&
               av_compare_ts(dts, timeBase, other.dts, other.timeBase) == 0;
    }
};

struct StoredStream {
    std::vector<StoredPacket> packets;
    std::int64_t bytes = 0;
    double seconds = 0;  // the stream's own duration
};

// Reads packets as they are stored, without decoding. An unreadable file or an absent stream gives
// no packets, so callers check the count before they compare.
StoredStream readStream(const QString& path, AVMediaType type, int ordinal = 0) {
    StoredStream stored;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return stored;
    const Ffmpeg::InputContextPtr input(raw);
    const int index = streamIndex(*input, type, ordinal);
    if (index < 0) return stored;
    const AVStream& stream = *input->streams[index];
    stored.seconds = stream.duration > 0 ? double(stream.duration) * av_q2d(stream.time_base) : 0;
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // The bytes are copied, since the packet's own buffer is released before the next
            // read.
            stored.packets.push_back({QByteArray(reinterpret_cast<const char*>(packet->data), packet->size), packet->pts,
                                      packet->dts, stream.time_base});
            stored.bytes += packet->size;
        }
        av_packet_unref(packet.get());
    }
    return stored;
}

QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Hidden entries are listed because an unfinished clean-up has a name that starts with a dot, and
// system entries because dangling links count as such. The order is by name; a folder that does
// not exist gives an empty list.
QStringList everythingIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class AudioCleanupProcessTest : public ::testing::Test {
protected:
    struct Outcome {
        // Holds an empty path until clean puts the future's result in its place.
        std::expected<QString, EditorError> result;
        std::vector<double> progress;
        bool progressOnMainThread = false;
        QString progressThread;
    };

    QString clip(const QString& name, const ClipPlan& plan) const {
        const QString path = QDir(sources.path()).filePath(name);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. After a
        // failure the test goes on with the path.
        EXPECT_TRUE(makeClip(path, plan)) << qPrintable(name);
        return path;
    }

    static Outcome clean(const QString& path, const AudioCleanup::Settings& settings = {}) {
        // Shared with the progress callback, which runs on another thread and may still be held
        // there when this function returns.
        auto outcome = std::make_shared<Outcome>();
        auto guard = std::make_shared<std::mutex>();
        QThread* const main = QThread::currentThread();
        auto future = AudioCleanup::process(path, settings, [outcome, guard, main](double value) {
            const std::lock_guard lock(*guard);
            outcome->progress.push_back(value);
            // Adds up over all calls, so a single report on the test's own thread is enough to set
            // it; the thread name is the last call's.
            outcome->progressOnMainThread |= QThread::currentThread() == main;
            outcome->progressThread = QThread::currentThread()->objectName();
        });
        future.waitForFinished();
        // The copy is taken under the same lock as the writes, so it cannot catch a report
        // half-way.
        const std::lock_guard lock(*guard);
        Outcome done = *outcome;
        done.result = future.result();
        return done;
    }

    // A runtime folder of this test's own: the clean-up's work folder lies
    // there, and tests running side by side must not see each other's files.
    QTemporaryDir runtime;
    // Members are set up in the order they are declared: after the folder exists and before any
    // test asks for the work folder. A child process inherits the variable and so works in the
    // same folder.
    const bool runtimeIsOwn = qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString captures = CaptureFileNaming::outputDirectory();
    QTemporaryDir sources;
};

TEST_F(AudioCleanupProcessTest, CleansEachClipsSoundIntoANewMovieWithThePictureCopied) {
    struct Case {
        const char* name;
        SoundPlan sound;
    };
    const Case cases[] = {{"mono 44.1 kHz", {44100, 1, 0}}, {"stereo 48 kHz", {48000, 2, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = clip(QString::fromUtf8(c.name) + QStringLiteral(".mov"), {true, {c.sound}, 3});
        const QByteArray before = digest(source);
        // Folders are listed before the clean-up and compared after, so files already there do not
        // matter. The second case finds the first one's movie still waiting in the work folder.
        const QStringList existing = everythingIn(captures);
        const QString work = AudioCleanup::workFolder();
        const QStringList waiting = everythingIn(work);

        const Outcome outcome = clean(source);
        ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
        const QString cleaned = *outcome.result;
        EXPECT_EQ(QFileInfo(cleaned).absolutePath(), QFileInfo(work).absoluteFilePath());
        EXPECT_EQ(QFile::permissions(work) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions())
            << "the work folder is this user's alone";
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Orlune-\\d+( \\d+)?\\.mov$")).match(QFileInfo(cleaned).fileName()).hasMatch())
            << qPrintable(cleaned);
        EXPECT_EQ(everythingIn(captures), existing) << "nothing reaches the gallery before Save";
        QStringList expected = waiting;
        expected.append(QFileInfo(cleaned).fileName());
        // everythingIn lists by name, so the expected list must be in that order too.
        expected.sort();
        EXPECT_EQ(everythingIn(work), expected) << "one new file and nothing hidden left";
        EXPECT_EQ(digest(source), before) << "the source is never changed";
        // Exactly these three reports, in this order; a repeated or an extra one fails as well.
        EXPECT_EQ(outcome.progress, (std::vector<double>{0.35, 0.7, 1.0}));
        EXPECT_FALSE(outcome.progressOnMainThread);
        EXPECT_EQ(outcome.progressThread, QStringLiteral("orlune.editing.audio"));

        const auto sourceProbe = MovieProbe::read(source);
        const auto probe = MovieProbe::read(cleaned);
        ASSERT_TRUE(sourceProbe && probe);
        EXPECT_EQ(probe->audioCodec, QStringLiteral("aac"));
        EXPECT_EQ(probe->audioSampleRate, c.sound.rate);
        EXPECT_EQ(probe->audioChannels, c.sound.channels);
        EXPECT_EQ(probe->audioStreams, 1);
        EXPECT_EQ(probe->videoStreams, 1);
        // A little more than two AAC frames of 1024 samples, which last 46 ms at 44.1 kHz.
        EXPECT_NEAR(probe->audioSeconds, sourceProbe->audioSeconds, 0.05);

        const StoredStream sound = readStream(cleaned, AVMEDIA_TYPE_AUDIO);
        ASSERT_GT(sound.seconds, 0);
        // The bit rate is measured from the stored bytes over the track's duration, and may be a
        // tenth off.
        EXPECT_NEAR(double(sound.bytes) * 8 / sound.seconds, 128000, 12800) << "bits a second";

        const StoredStream sourcePicture = readStream(source, AVMEDIA_TYPE_VIDEO);
        const StoredStream picture = readStream(cleaned, AVMEDIA_TYPE_VIDEO);
        // Stops the test on a mismatch, because the loop below reads both lists by the same
        // number.
        ASSERT_EQ(picture.packets.size(), sourcePicture.packets.size());
        for (std::size_t n = 0; n < picture.packets.size(); ++n)
            EXPECT_EQ(picture.packets[n], sourcePicture.packets[n]) << "picture packet " << n;

        // The cleaned sound is the chain's output of the source's sound, up
        // to what AAC keeps of it.
        const Sound in = decodeSound(source);
        const Sound out = decodeSound(cleaned);
        ASSERT_EQ(out.channels.size(), in.channels.size());
        double signal = 0;
        double error = 0;
        for (std::size_t channel = 0; channel < in.channels.size(); ++channel) {
            // Each channel gets a pass of its own, with the default settings that clean uses as
            // well.
            const auto reference = AudioCleanup::filter(in.channels[channel], float(in.rate), {});
            // AAC works in whole frames, so the two lengths may differ a little; only the common
            // part is compared.
            const std::size_t length = std::min(reference.size(), out.channels[channel].size());
            // Keeps the comparison from passing on almost nothing: over a second of the three must
            // be there.
            ASSERT_GT(length, std::size_t(in.rate));
            for (std::size_t n = 0; n < length; ++n) {
                signal += double(reference[n]) * reference[n];
                // Samples are matched by number, so sound that came out shifted would count as
                // error, not just sound that was altered.
                const double difference = double(reference[n]) - out.channels[channel][n];
                error += difference * difference;
            }
        }
        // 20 dB means that the error holds less than a hundredth of the signal's energy, over all
        // channels together.
        EXPECT_GT(10 * std::log10(signal / error), 20.0) << "signal to noise, dB";
    }
}

TEST_F(AudioCleanupProcessTest, AClipWithoutSoundIsRefusedBeforeAnyFileIsMade) {
    const QString source = clip(QStringLiteral("silent.mov"), {true, {}, 1});
    const QStringList existing = everythingIn(AudioCleanup::workFolder());
    const Outcome outcome = clean(source);
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error().errorDescription(), QStringLiteral("This clip has no audio to clean up."));
    EXPECT_EQ(everythingIn(AudioCleanup::workFolder()), existing);
    EXPECT_FALSE(AudioCleanup::hasSound(source));
}

TEST_F(AudioCleanupProcessTest, SoundOnlyGivesAMovieOfSoundOnly) {
    const QString source = clip(QStringLiteral("voice.mov"), {false, {{48000, 1, 0}}, 2});
    EXPECT_TRUE(AudioCleanup::hasSound(source));
    const Outcome outcome = clean(source);
    ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
    const auto probe = MovieProbe::read(*outcome.result);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoStreams, 0);
    EXPECT_EQ(probe->audioStreams, 1);
}

TEST_F(AudioCleanupProcessTest, SoundThatStartsLateKeepsItsPlaceBesideThePicture) {
    // Where the sound is first heard, in seconds from the movie's start. A
    // late AAC track carries its coder's start-up samples (1024, near
    // silence) just before its first real sound, so the track's own start
    // reads about 21 ms early; what is heard, and kept in step, is this.
    const auto firstHeard = [](const Sound& sound) {
        // Speech passes 0.1 soon after it begins, and the coder's start-up stays below it. Only
        // the first channel is searched; -1 means that nothing was loud enough.
        for (std::size_t n = 0; n < sound.channels.front().size(); ++n)
            if (std::fabs(sound.channels.front()[n]) > 0.1f) return sound.start + double(n) / sound.rate;
        return -1.0;
    };
    const QString source = clip(QStringLiteral("late.mov"), {true, {{48000, 2, 0.2}}, 2});
    const auto sourceProbe = MovieProbe::read(source);
    ASSERT_TRUE(sourceProbe);
    // Checked before the clean-up, so a clip that was written wrongly is not taken for a clean-up
    // that moved the sound.
    ASSERT_NEAR(firstHeard(decodeSound(source)), 0.2, 0.01) << "the fixture's own sound starts late";
    const Outcome outcome = clean(source);
    ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
    const auto probe = MovieProbe::read(*outcome.result);
    ASSERT_TRUE(probe);
    EXPECT_NEAR(firstHeard(decodeSound(*outcome.result)), 0.2, 0.01);
    EXPECT_GT(probe->audioStart, 0.15) << "the track itself starts late, not at 0 with silence";
    // Placing the late sound must not move the picture instead.
    EXPECT_NEAR(probe->videoStart, sourceProbe->videoStart, 1e-6);
}

TEST_F(AudioCleanupProcessTest, SoundFromTheStartStaysAtTheStart) {
    const QString source = clip(QStringLiteral("prompt.mov"), {true, {{48000, 1, 0}}, 1});
    const Outcome outcome = clean(source);
    ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
    const auto probe = MovieProbe::read(*outcome.result);
    ASSERT_TRUE(probe);
    // The counterpart of the late start: no delay may be added to sound that begins at 0.
    EXPECT_NEAR(probe->audioStart, 0.0, 1e-6);
}

TEST_F(AudioCleanupProcessTest, SoundAfterAHoleInTheSourceStaysInStep) {
    const QString whole = clip(QStringLiteral("whole.mov"), {true, {{48000, 1, 0}}, 3});
    const QString holed = QDir(sources.path()).filePath(QStringLiteral("holed.mov"));
    // Takes out half a second of the three, so closing the hole up would end the sound near 2.5 s.
    ASSERT_TRUE(withoutSoundBetween(whole, holed, 1.0, 1.5));
    const Outcome outcome = clean(holed);
    ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
    const Sound out = decodeSound(*outcome.result);
    ASSERT_GT(out.rate, 0);
    const std::vector<float>& samples = out.channels.front();
    // decodeSound only strings samples together, so their number shows whether the hole was
    // filled: 3 s at 48000 Hz needs about 144000 of them.
    const double heard = out.start + double(samples.size()) / out.rate;
    EXPECT_NEAR(heard, 3.0, 0.06) << "the sound still ends with the picture, not half a second early";
    // The hole is silence, and the sound after it plays where it did.
    const auto loudness = [&](double from, double to) {
        double sum = 0;
        // Seconds become sample numbers counted from the track's start, so 1.1 s is 52800 when the
        // start is 0. The lower limit of 0 matters because a negative value cannot be converted to
        // an unsigned one.
        const auto first = std::size_t(std::max(0.0, (from - out.start) * out.rate));
        const auto last = std::min(samples.size(), std::size_t((to - out.start) * out.rate));
        for (std::size_t n = first; n < last; ++n) sum += double(samples[n]) * samples[n];
        return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
    };
    // Measured a tenth of a second inside each edge: packets do not end exactly at 1.0 and 1.5 s,
    // and decoded sound fades across the cut.
    EXPECT_LT(loudness(1.1, 1.4), 0.01);
    EXPECT_GT(loudness(1.6, 2.9), 0.05);
}

TEST_F(AudioCleanupProcessTest, FurtherSoundTracksAreCopiedUnchanged) {
    // The second track differs from the first in rate and channels, so treating it like the first
    // would show.
    const QString source = clip(QStringLiteral("two voices.mov"), {true, {{48000, 1, 0}, {44100, 2, 0}}, 2});
    const Outcome outcome = clean(source);
    ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
    const auto probe = MovieProbe::read(*outcome.result);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->audioStreams, 2);
    const StoredStream original = readStream(source, AVMEDIA_TYPE_AUDIO, 1);
    const StoredStream copied = readStream(*outcome.result, AVMEDIA_TYPE_AUDIO, 1);
    // Two empty lists would be equal too, so the original must have packets for the comparison to
    // mean anything.
    ASSERT_FALSE(original.packets.empty());
    ASSERT_EQ(copied.packets.size(), original.packets.size());
    for (std::size_t n = 0; n < copied.packets.size(); ++n)
        EXPECT_EQ(copied.packets[n], original.packets[n]) << "packet " << n;
    // The first is the cleaned one, not a copy.
    EXPECT_NE(readStream(*outcome.result, AVMEDIA_TYPE_AUDIO, 0).packets.front().data,
              readStream(source, AVMEDIA_TYPE_AUDIO, 0).packets.front().data);
}

TEST_F(AudioCleanupProcessTest, AFileThatIsNoMovieGivesFFmpegsReasonAndNoFile) {
    const QString source = QDir(sources.path()).filePath(QStringLiteral("notes.mov"));
    QFile text(source);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are my notes, not a movie.\n");
    text.close();
    const QStringList existing = everythingIn(AudioCleanup::workFolder());
    const Outcome outcome = clean(source);
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error().kind(), EditorError::Kind::platform);
    EXPECT_EQ(outcome.result.error().errorDescription(), Ffmpeg::errorText(AVERROR_INVALIDDATA));
    // The refusal has to come before a work file is made, or has to take it away again; the empty
    // progress shows that not even the first report was reached.
    EXPECT_EQ(everythingIn(AudioCleanup::workFolder()), existing);
    EXPECT_TRUE(outcome.progress.empty());
}

TEST_F(AudioCleanupProcessTest, AKilledCleanUpLosesNothingAndLeavesNothingForTheNextRun) {
    struct Case {
        const char* when;
        double killAt;
        const char* left;  // what the killed process leaves in the work folder
    };
    // One row for each progress value that process reports. Up to 0.7 the movie still has its
    // hidden working name; at 1.0 it already carries its final one.
    const Case cases[] = {
        {"while the sound is flowing", 0.35, R"(^\.orlune-cleanup-[0-9a-f-]{36}\.mov$)"},
        {"with all of it encoded", 0.7, R"(^\.orlune-cleanup-[0-9a-f-]{36}\.mov$)"},
        {"with the cleaned clip not yet saved", 1.0, R"(^Orlune-\d+( \d+)?\.mov$)"},
    };
    const QString source = clip(QStringLiteral("interview.mov"), {true, {{48000, 2, 0}}, 3});
    const QByteArray before = digest(source);
    const QStringList existing = everythingIn(captures);
    const QString work = AudioCleanup::workFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The child gets the source and the progress value at which to die, written as text: 0.35,
        // 0.7 or 1.
        child.start(QStringLiteral(CLEANUP_KILLED_CHILD), {source, QString::number(c.killAt)});
        // Waits two minutes at most, and is false as well when the child could not be started.
        ASSERT_TRUE(child.waitForFinished(120000));
        // An ordinary exit would mean that the kill was never reached, and the checks below would
        // then look at a finished clean-up.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the clean-up got as far as the kill";

        const QStringList left = everythingIn(work);
        // Exactly one file, as each round ends with an empty work folder. The test stops
        // otherwise, since the next line reads the first entry.
        ASSERT_EQ(left.size(), 1) << qPrintable(left.join(u' '));
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.left)).match(left.front()).hasMatch()) << qPrintable(left.front());
        EXPECT_EQ(digest(source), before) << "the source is never changed";
        EXPECT_EQ(everythingIn(captures), existing) << "nothing half-made reaches the gallery";

        // The next run: what was left goes before its first clean-up, which works.
        auto discarded = AudioCleanup::discardLeftovers();
        // Started before the discarding has been waited for, so the new clean-up must work beside
        // it and its own files must not be taken for leftovers.
        const Outcome outcome = clean(source);
        // The full path of the old file and nothing else: result waits until the discarding is
        // done.
        EXPECT_EQ(discarded.result(), QStringList{QDir(work).filePath(left.front())});
        ASSERT_TRUE(outcome.result.has_value()) << qPrintable(outcome.result.error().errorDescription());
        EXPECT_EQ(everythingIn(work), QStringList{QFileInfo(*outcome.result).fileName()});
        const auto probe = MovieProbe::read(*outcome.result);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->audioStreams, 1);
        EXPECT_EQ(probe->videoStreams, 1);
        // Empties the work folder for the next round, which counts on finding just one file there.
        ASSERT_TRUE(QFile::remove(*outcome.result));
    }
}

TEST_F(AudioCleanupProcessTest, OnlyFilesOfTheWorkFolderAreDiscarded) {
    const QString work = AudioCleanup::workFolder();
    ASSERT_TRUE(PrivateFolder::make(work));  // as a clean-up makes it
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/kept folder")));
    // A name that a clean-up gives its movies, but outside the work folder, where nothing may be
    // touched.
    const QString elsewhere = QDir(sources.path()).filePath(QStringLiteral("Orlune-7.mov"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    // The link's own name fits as well, so it is spared for being a link and not for its name.
    ASSERT_TRUE(QFile::link(elsewhere, work + QStringLiteral("/Orlune-8.mov")));
    // The one entry that meets all conditions: an ordinary file, in the work folder, with a
    // clean-up's hidden name.
    QFile stray(work + QStringLiteral("/.orlune-cleanup-0b8a3c9e-3f1d-4c6e-9a57-2d4f6b1e8c70.mov"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    QFile foreign(work + QStringLiteral("/notes.txt"));  // not a name a clean-up writes
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    // The list names what was removed, so the folder, the link and the notes must be missing from
    // it as well as still be on disk.
    EXPECT_EQ(AudioCleanup::discardLeftovers().result(), QStringList{stray.fileName()});
    EXPECT_EQ(everythingIn(work),
              (QStringList{QStringLiteral("Orlune-8.mov"), QStringLiteral("kept folder"), QStringLiteral("notes.txt")}));
    EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "a link is not followed";
}

TEST_F(AudioCleanupProcessTest, AWorkFolderThatIsALinkIsNotEmptied) {
    const QString work = AudioCleanup::workFolder();
    const QString elsewhere = QDir(sources.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(PrivateFolder::make(elsewhere));
    // Its name is one that would be discarded in a real work folder, so it survives only if the
    // link is not followed.
    QFile named(elsewhere + QStringLiteral("/.orlune-cleanup-0b8a3c9e-3f1d-4c6e-9a57-2d4f6b1e8c70.mov"));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.close();
    // The path must be free before a link can take its place, and the folder above it has to exist
    // for the link to be made.
    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(work).path()));
    ASSERT_TRUE(QFile::link(elsewhere, work));

    EXPECT_EQ(AudioCleanup::discardLeftovers().result(), QStringList());
    EXPECT_TRUE(named.exists());
    // Removes the link itself, not the folder it points to.
    ASSERT_TRUE(QFile::remove(work));
}

}  // namespace
