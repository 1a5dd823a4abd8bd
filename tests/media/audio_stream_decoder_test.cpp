/*
 * Decodes short generated movies through MovieSoundReader and checks the rate, channels, length,
 * layout and timing of the sound that comes out. Most clips carry clicks at known moments, so a
 * shift in time shows up as a loudest sample in the wrong place. The function hear drives a whole
 * decode, opening the file, starting the decoder and asking for stretches until none is left, and
 * sums it up in a Heard. For the damage test, noise is written over one packet of a finished file,
 * which is then decoded under each rule.
 */
#include "media/movies/ffmpeg_handles.h"
#include "media/sound/audio_stream_decoder.h"
#include "media/sound/movie_sound_reader.h"

#include "support/media/test_clips.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace {

using Damage = AudioStreamDecoder::Damage;
using Layout = AudioStreamDecoder::Layout;

// Leaving out the output format keeps the track's own rate and channels.
AudioStreamDecoder::Options options(Damage damage, Layout layout = Layout::interleaved,
                                    std::optional<AudioStreamDecoder::Format> output = std::nullopt) {
    AudioStreamDecoder::Options options;
    options.damage = damage;
    options.layout = layout;
    options.output = output;
    return options;
}

// Everything a decode gave, the first channel kept whole.
struct Heard {
    int rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    std::vector<float> first;           // the first channel's samples, in order
    std::optional<std::int64_t> start;  // where the first stretch belongs
    bool timesKeepStep = true;          // each timed stretch starts where the one before ended (±1 sample)
};

// Decodes a whole track. An error while opening, starting or reading is passed on and whatever was
// heard before it is dropped; an empty stretch without an error is the regular end.
std::expected<Heard, MovieError> hear(const QString& path, const AudioStreamDecoder::Options& options) {
    auto reader = MovieSoundReader::open(path);
    if (!reader) return std::unexpected(reader.error());
    if (auto started = reader->startDecoding(options); !started) return std::unexpected(started.error());
    Heard heard;
    // Where the next timed stretch should begin, counted in output samples. Empty until the first
    // stretch with a time arrives.
    std::optional<std::int64_t> expected;
    for (;;) {
        auto stretch = reader->next();
        if (!stretch) return std::unexpected(stretch.error());
        if (!*stretch) return heard;
        // A stretch is a variant, and std::get throws if it holds anything but decoded samples.
        const auto& sound = std::get<AudioStreamDecoder::Decoded>(**stretch);
        heard.rate = sound.sampleRate;
        heard.channels = sound.channels;
        if (sound.at) {
            // With at = 1600 and heldBefore = 16, the first sample of the stretch belongs at 1584.
            const std::int64_t placed = *sound.at - sound.heldBefore;
            if (!heard.start) heard.start = placed;
            // Times converted to another rate get rounded: 1024 samples at 44.1 kHz are 371.5
            // samples at 16 kHz. A difference of one sample is therefore no gap.
            if (expected && std::abs(placed - *expected) > 1) heard.timesKeepStep = false;
            // Counting goes on from the stretch's own time rather than from the sum of lengths, so
            // the roundings do not add up over the track.
            expected = placed;
        }
        // A stretch without a time is not checked itself, but its length still moves the place
        // where the next timed one should begin.
        if (expected) *expected += sound.frames;
        for (int n = 0; n < sound.frames; ++n)
            heard.first.push_back(sound.layout == Layout::planar ? sound.plane(0)[std::size_t(n)]
                                                                 : sound.samples[std::size_t(n) * std::size_t(sound.channels)]);
        heard.frames += sound.frames;
    }
}

// Seconds from the track's start to its loudest sample.
double loudestAt(const Heard& heard) {
    // The strict comparison below keeps the earliest of equally loud samples, so of two equal
    // clicks the first one counts.
    std::size_t loudest = 0;
    for (std::size_t n = 0; n < heard.first.size(); ++n)
        if (std::abs(heard.first[n]) > std::abs(heard.first[loudest])) loudest = n;
    // The index counts from the first sample heard, so the start is added to get a place on the
    // track. At 16 kHz, index 8000 with start 0 gives 0.5 seconds.
    return double(std::int64_t(loudest) + heard.start.value_or(0)) / heard.rate;
}

// Overwrites the payload of the sound track's `ordinal`-th packet in place
// with noise: a packet the decoder cannot read, in a file that still opens.
bool damageSoundPacket(const QString& path, int ordinal) {
    std::int64_t position = -1;
    int size = 0;
    {
        // The input lives only in this block, so it is closed before the file is opened again for
        // writing. When opening fails, FFmpeg frees the context itself and nothing is left to
        // release.
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return false;
        const Ffmpeg::InputContextPtr input(raw);
        if (avformat_find_stream_info(input.get(), nullptr) < 0) return false;
        const Ffmpeg::PacketPtr packet(av_packet_alloc());
        int seen = 0;
        while (av_read_frame(input.get(), packet.get()) >= 0) {
            const bool sound = input->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            // Only sound packets are counted, from 0, so ordinal 40 is the forty-first of them.
            if (sound && seen++ == ordinal) {
                position = packet->pos;
                size = packet->size;
            }
            av_packet_unref(packet.get());
            if (position >= 0) break;
        }
    }
    // Covers a file with too few sound packets as well as a packet whose place in the file is
    // unknown, which FFmpeg reports as -1.
    if (position < 0 || size <= 0) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(position)) return false;
    // Exactly as long as the packet, so everything after it stays where the file's index says it
    // is.
    QByteArray noise(size, Qt::Uninitialized);
    // A fixed start value gives the same noise on every run. The state wraps at 32 bits, and the
    // top byte is used because the low bits of such a generator repeat after few steps.
    std::uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return file.write(noise) == size;
}

class AudioStreamDecoderTest : public ::testing::Test {
protected:
    QString clip(const QString& name, const TestClips::Plan& plan) {
        const QString path = QDir(folder.path()).filePath(name);
        // An ASSERT cannot be used in a function that returns a value, so a failed clip is only
        // recorded here and the test goes on with the path.
        EXPECT_TRUE(TestClips::make(path, plan)) << qPrintable(name);
        return path;
    }
    static TestClips::Plan sound(int channels, int rate, TestClips::Plan::SoundCodec codec) {
        TestClips::Plan plan;
        plan.video = false;
        plan.seconds = 2;
        plan.audioChannels = channels;
        plan.audioRate = rate;
        plan.soundCodec = codec;
        plan.clicks = {0.5, 1.25};
        return plan;
    }

    // Removed with all its clips when the fixture is destroyed, which happens after each test.
    QTemporaryDir folder;
};

TEST_F(AudioStreamDecoderTest, DecodesEachTrackAtTheRateAndChannelsAskedFor) {
    using Codec = TestClips::Plan::SoundCodec;
    struct Case {
        const char* name;
        TestClips::Plan plan;
        AudioStreamDecoder::Options options;
        int rate;
        int channels;
        // Two seconds at the output rate: 2 * 44100 = 88200, or 2 * 16000 = 32000 after
        // resampling. Channels do not multiply it.
        std::int64_t frames;  // per channel, within `slack`
        std::int64_t slack;
    };
    const Case cases[] = {
        // AAC's frames of 1024 and its encoder's priming may add a frame's worth.
        {"stereo AAC as it is", sound(2, 44100, Codec::aac), {}, 44100, 2, 88200, 2048},
        {"mono 48 kHz PCM to the sample", sound(1, 48000, Codec::pcm), {}, 48000, 1, 96000, 0},
        {"stereo AAC resampled to mono 16 kHz in planes",
         sound(2, 44100, Codec::aac),
         options(Damage::fail, Layout::planar, AudioStreamDecoder::Format{16000, 1}),
         16000, 1, 32000, 1024},
        {"mono PCM resampled to stereo 44.1 kHz",
         sound(1, 48000, Codec::pcm),
         options(Damage::fail, Layout::interleaved, AudioStreamDecoder::Format{44100, 2}),
         44100, 2, 88200, 2},
    };
    // Numbers the files, so that no case overwrites another's clip.
    int made = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = clip(QStringLiteral("sound-%1.mov").arg(made++), test.plan);
        const auto heard = hear(path, test.options);
        ASSERT_TRUE(heard.has_value()) << qPrintable(heard.error().errorDescription());
        EXPECT_EQ(heard->rate, test.rate);
        EXPECT_EQ(heard->channels, test.channels);
        EXPECT_NEAR(double(heard->frames), double(test.frames), double(test.slack));
        EXPECT_TRUE(heard->timesKeepStep) << "an unbroken track's stretches follow one another";
        // Without a start, loudestAt would count from 0 and the check below would prove nothing
        // about the times.
        ASSERT_TRUE(heard->start.has_value());
        // The clicks stay where they were, whatever the rate: the stretches' times are in the output's samples.
        EXPECT_NEAR(loudestAt(*heard), 0.5, 0.01);
    }
}

TEST_F(AudioStreamDecoderTest, PlanesHoldTheSamplesInterleavingWould) {
    const QString path = clip(QStringLiteral("stereo.mov"), sound(2, 44100, TestClips::Plan::SoundCodec::aac));
    // Two channels are needed here, since with a single one both layouts store the samples in the
    // same order.
    const AudioStreamDecoder::Format format{16000, 2};
    const auto planar = hear(path, options(Damage::fail, Layout::planar, format));
    const auto interleaved = hear(path, options(Damage::fail, Layout::interleaved, format));
    ASSERT_TRUE(planar.has_value() && interleaved.has_value());
    EXPECT_EQ(planar->channels, 2);
    // Compared without a tolerance: the layout may change where a sample is stored, never its
    // value.
    EXPECT_EQ(planar->first, interleaved->first);
}

TEST_F(AudioStreamDecoderTest, ADamagedPacketFailsOrIsLeftOutByTheRuleAsked) {
    TestClips::Plan plan = sound(1, 48000, TestClips::Plan::SoundCodec::aac);
    plan.clicks.clear();
    for (double at = 0.05; at < 2; at += 0.05) plan.clicks.push_back(at);  // every packet carries sound
    const QString whole = clip(QStringLiteral("whole.mov"), plan);
    const QString damaged = clip(QStringLiteral("damaged.mov"), plan);
    // At 1024 samples a packet, number 40 lies around 40 * 1024 / 48000 = 0.85 seconds, so there
    // is sound to play on both sides of the damage.
    ASSERT_TRUE(damageSoundPacket(damaged, 40));
    const auto intact = hear(whole, {});
    ASSERT_TRUE(intact.has_value());

    struct Case {
        const char* name;
        Damage damage;
        bool fails;
    };
    for (const Case& test : {Case{"fail", Damage::fail, true}, Case{"fail if mended", Damage::failIfMended, true},
                             Case{"skip", Damage::skip, false}}) {
        SCOPED_TRACE(test.name);
        const auto heard = hear(damaged, options(test.damage));
        if (test.fails) {
            ASSERT_FALSE(heard.has_value()) << "the damage goes unnoticed";
            EXPECT_EQ(heard.error().kind(), MovieError::Kind::readFailed);
            EXPECT_FALSE(heard.error().detail().isEmpty()) << "FFmpeg's reason is kept";
        } else {
            ASSERT_TRUE(heard.has_value()) << qPrintable(heard.error().errorDescription());
            // One packet's sound is missing, the rest still plays, and keeps its time.
            EXPECT_LT(heard->frames, intact->frames);
            // 2048 samples are two AAC frames: the damaged packet's own and at most one more may
            // go missing.
            EXPECT_GE(heard->frames, intact->frames - 2048);
            // The gap is about a whole packet long, far more than the one sample that hear lets
            // pass.
            EXPECT_FALSE(heard->timesKeepStep) << "the stretch after the damage keeps its own time";
        }
    }
}

TEST_F(AudioStreamDecoderTest, AMovieWithoutSoundIsRefusedWhenOpened) {
    TestClips::Plan plan;
    plan.seconds = 0.5;
    const QString silent = clip(QStringLiteral("silent.mov"), plan);
    const auto reader = MovieSoundReader::open(silent);
    ASSERT_FALSE(reader.has_value());
    // A file that opens but has no sound gets its own kind of error, apart from the general one
    // for a file that cannot be opened at all.
    EXPECT_EQ(reader.error().kind(), MovieError::Kind::noAudioTrack);

    const auto missing = MovieSoundReader::open(QDir(folder.path()).filePath(QStringLiteral("missing.mov")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), MovieError::Kind::failed);
    EXPECT_FALSE(missing.error().detail().isEmpty()) << "FFmpeg's reason is kept";
}

}  // namespace
