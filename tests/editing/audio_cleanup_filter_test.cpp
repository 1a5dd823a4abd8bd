/*
 * Feeds made-up signals to the sound clean-up's filter chain and checks the result against worked
 * numbers, closed formulas and libavfilter's equalizer. Some tests build a ChannelChain and ask
 * its stages for their constants and on flags, others send whole buffers through
 * AudioCleanup::filter. The tests of a single stage's sound start from allOff and turn on just
 * that stage, so a wrong level points at it. A chain carries its state from one run call to the
 * next, so the tests that call run build a new chain for each pass.
 */
#include "editing/audio_cleanup.h"
#include "editing/audio_cleanup_channel_chain.h"

#include "media/movies/ffmpeg_handles.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using AudioCleanup::ChannelChain;
using AudioCleanup::Settings;

constexpr float kRate = 48000;

// Every stage off but the clamp.
Settings allOff() {
    Settings settings;
    settings.highPassHz = 0;
    settings.noiseReductionDB = 0;
    settings.presenceDB = 0;
    // Neutral is 1 here, not 0: with a ratio of 1 the level over the threshold is kept, and a
    // make-up of (1 - 1/1) times anything is 0 dB.
    settings.compressorRatio = 1;
    return settings;
}

// The phase is worked out in double from the sample number, not added up step by step, so a long
// tone does not drift; only the finished sample is rounded to float.
std::vector<float> sine(double frequency, double amplitude, float rate, int count) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        samples[std::size_t(n)] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * n / rate));
    return samples;
}

// Root mean square over the second half, where a filter has settled.
double rmsOfSecondHalf(const std::vector<float>& samples) {
    double sum = 0;
    // The first half is skipped so that a filter's start-up does not colour the level. The samples
    // must not be empty, or the mean divides by zero.
    const std::size_t from = samples.size() / 2;
    for (std::size_t n = from; n < samples.size(); ++n) sum += double(samples[n]) * samples[n];
    return std::sqrt(sum / double(samples.size() - from));
}

// Level change from in to out: equal levels give 0 dB, a doubled one about 6.02 dB. A silent input
// has no level to divide by, so callers pass a tone.
double gainDB(const std::vector<float>& in, const std::vector<float>& out) {
    return 20 * std::log10(rmsOfSecondHalf(out) / rmsOfSecondHalf(in));
}

// A fixed seed gives the same samples on each run, so the exact comparisons below can be repeated.
std::vector<float> whiteNoise(int count, unsigned seed, float amplitude) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (float& sample : samples) sample = uniform(generator);
    return samples;
}

TEST(AudioCleanupSettings, StartWithTheEditorsValuesAndCompareFieldByField) {
    const Settings settings;
    EXPECT_EQ(settings.highPassHz, 80.0f);
    EXPECT_EQ(settings.noiseFloorDB, -42.0f);
    EXPECT_EQ(settings.noiseReductionDB, 12.0f);
    EXPECT_EQ(settings.presenceDB, 3.5f);
    EXPECT_EQ(settings.compressorThresholdDB, -18.0f);
    EXPECT_EQ(settings.compressorRatio, 3.0f);
    Settings other;
    EXPECT_EQ(settings, other);
    // One differing field is enough to make two settings unequal.
    other.compressorRatio = 2;
    EXPECT_NE(settings, other);
}

TEST(AudioCleanupChain, StagesHoldTheirConstantsAt48kHz) {
    const ChannelChain chain(Settings{}, kRate);
    // RC / (RC + 1/rate) with RC = 1 / (2π · 80) = 0.0019894 s and 1/48000 = 0.0000208 s gives
    // 0.98964.
    EXPECT_NEAR(chain.highPass().alpha(), 0.98964, 1e-4);
    // Levels are amplitudes: 10^(-42/20) = 0.00794, and the 12 dB reduction below is 10^(-12/20) =
    // 0.2512.
    EXPECT_NEAR(chain.gate().threshold(), 0.00794, 1e-4);
    EXPECT_NEAR(chain.gate().reductionGain(), 0.2512, 1e-4);
    // The peaking filter's amplitude takes the gain over 40, not 20: 10^(3.5/40) = 1.2232.
    EXPECT_NEAR(chain.presence().amplitude(), 1.2232, 1e-4);
    // The centre is 3 kHz: 2π · 3000 / 48000 = 0.3927 radians a sample.
    EXPECT_NEAR(chain.presence().w0(), 0.3927, 1e-4);
    EXPECT_NEAR(chain.compressor().threshold(), 0.1259, 1e-4);
    // Half of what a full-scale sound would lose: (1 - 1/3) · 18 dB = 12 dB, halved to 6 dB, which
    // is 1.9953.
    EXPECT_NEAR(chain.compressor().makeUpGain(), 1.9953, 1e-4);
}

TEST(AudioCleanupChain, EachStageRunsOnlyWhenItsSettingAsksForIt) {
    struct Case {
        const char* name;
        Settings settings;
        bool highPass, gate, presence, compressor;
    };
    // A cut is a setting too: presence is off at 0 only, so a test for "above 0" in the stage
    // would fail this row.
    Settings negativePresence;
    negativePresence.presenceDB = -3;
    Settings ratioOne;
    ratioOne.compressorRatio = 1;
    Settings noCutOff;
    noCutOff.highPassHz = 0;
    Settings noReduction;
    noReduction.noiseReductionDB = 0;
    const Case cases[] = {
        {"defaults", Settings{}, true, true, true, true},
        {"all off", allOff(), false, false, false, false},
        {"presence cut", negativePresence, true, true, true, true},
        {"ratio 1", ratioOne, true, true, true, false},
        {"cut-off 0", noCutOff, false, true, true, true},
        {"reduction 0", noReduction, true, false, true, true},
    };
    for (const Case& c : cases) {
        const ChannelChain chain(c.settings, kRate);
        EXPECT_EQ(chain.highPass().isOn(), c.highPass) << c.name;
        EXPECT_EQ(chain.gate().isOn(), c.gate) << c.name;
        EXPECT_EQ(chain.presence().isOn(), c.presence) << c.name;
        EXPECT_EQ(chain.compressor().isOn(), c.compressor) << c.name;
    }
}

// The comparison is exact: samples within ±0.97 must come through bit for bit, those at the limit
// included, and 1.0, -1.2 and 3.0 land on it with their sign kept.
TEST(AudioCleanupChain, WithEveryStageOffTheOutputIsTheInputClamped) {
    const std::vector<float> in{1.0f, -1.2f, 0.5f, -0.5f, 0.97f, -0.97f, 0.0f, 3.0f};
    const std::vector<float> expected{0.97f, -0.97f, 0.5f, -0.5f, 0.97f, -0.97f, 0.0f, 0.97f};
    EXPECT_EQ(AudioCleanup::filter(in, kRate, allOff()), expected);
}

TEST(AudioCleanupChain, GateLowersASingleLoudSampleAfterSilence) {
    Settings settings = allOff();
    // Taken from the defaults, 12 dB, which is the 0.2512 expected below. allOff leaves the noise
    // floor at its default of -42 dB.
    settings.noiseReductionDB = Settings{}.noiseReductionDB;
    // The silence leaves the gate's level at zero. The sample of 0.5 is far over the threshold of
    // 0.00794, yet comes out at 0.1256: the gate follows a smoothed level, not the sample itself.
    std::vector<float> in(100, 0.0f);
    in.push_back(0.5f);
    const auto out = AudioCleanup::filter(in, kRate, settings);
    EXPECT_NEAR(out.back(), 0.5 * 0.2512, 1e-4);
}

TEST(AudioCleanupChain, GateOpensOnASteadyToneAfterAboutEightSamples) {
    Settings settings = allOff();
    settings.noiseReductionDB = Settings{}.noiseReductionDB;
    const std::vector<float> in(64, 0.5f);
    const auto out = AudioCleanup::filter(in, kRate, settings);
    // An open gate passes the sample exactly, so the first 0.5 marks the opening. If it never
    // opens, find returns the end and 64 fails the upper bound.
    const auto firstOpen = std::ranges::find(out, 0.5f) - out.begin();
    EXPECT_GE(firstOpen, 7);
    EXPECT_LE(firstOpen, 9);
    // Before the opening the full reduction applies, after it none: the gate switches within one
    // sample, with no ramp, and does not close again on a steady tone.
    for (std::ptrdiff_t n = 0; n < firstOpen; ++n) EXPECT_NEAR(out[std::size_t(n)], 0.5 * 0.2512, 1e-4) << n;
    for (std::size_t n = std::size_t(firstOpen); n < out.size(); ++n) EXPECT_EQ(out[n], 0.5f) << n;
}

TEST(AudioCleanupChain, PresenceLiftsOrCutsAt3kHzAndLeavesLowSoundAlone) {
    struct Case {
        float presenceDB;
        double frequency;
        double expectedDB;
    };
    const Case cases[] = {{-3, 3000, -3}, {-3, 100, 0}, {3.5f, 3000, 3.5}, {3.5f, 100, 0}};
    for (const Case& c : cases) {
        Settings settings = allOff();
        settings.presenceDB = c.presenceDB;
        // One second, so the half that is measured holds whole cycles (1500 at 3 kHz, 50 at 100
        // Hz). Lifted by 3.5 dB the peak is about 0.15, well under the clamp.
        const auto in = sine(c.frequency, 0.1, kRate, int(kRate));  // −20 dBFS
        EXPECT_NEAR(gainDB(in, AudioCleanup::filter(in, kRate, settings)), c.expectedDB, 0.1)
            << c.presenceDB << " dB at " << c.frequency << " Hz";
    }
}

TEST(AudioCleanupChain, CompressorLeavesQuietSoundWithMakeUpGainAndSquashesLoudSound) {
    Settings ratioOne = allOff();
    // 0.05 is below the threshold of 0.1259 (-18 dB), so when compression is on, only the make-up
    // gain touches it.
    const std::vector<float> quiet(4800, 0.05f);
    EXPECT_EQ(AudioCleanup::filter(quiet, kRate, ratioOne), quiet) << "ratio 1 changes nothing";

    Settings compressing = allOff();
    compressing.compressorRatio = 3;
    compressing.compressorThresholdDB = -18;
    const auto lifted = AudioCleanup::filter(quiet, kRate, compressing);
    for (const float sample : lifted) ASSERT_NEAR(sample, 0.05 * 1.9953, 1e-4);

    // A whole second, because the compressor needs time to settle; only the last sample is
    // compared.
    const std::vector<float> loud(48000, 0.5f);
    const auto squashed = AudioCleanup::filter(loud, kRate, compressing);
    const double threshold = std::pow(10.0, -18.0 / 20);
    const double makeUp = std::pow(10.0, (1 - 1.0 / 3) * 18 * 0.5 / 20);
    // Above the threshold a ratio of 3 keeps a third of the excess, so the gain is the excess to
    // the power -2/3. Here 0.5 / 0.1259 = 3.97, a gain of 0.399, and 1.9953 · 0.5 · 0.399 gives
    // about 0.398.
    const double settled = makeUp * 0.5 * std::pow(0.5 / threshold, -2.0 / 3);
    EXPECT_NEAR(squashed.back(), settled, 1e-4);
}

TEST(AudioCleanupChain, HighPassRemovesAStepAndRumble) {
    Settings settings = allOff();
    settings.highPassHz = 80;
    const std::vector<float> step(std::size_t(kRate / 5), 0.5f);
    const auto out = AudioCleanup::filter(step, kRate, settings);
    // The filter's time constant at 80 Hz is about 2 ms, so after 0.1 s nearly nothing of a
    // constant input may remain.
    EXPECT_LT(std::fabs(out[std::size_t(kRate / 10)]), 0.005f) << "under 1 % of the step after 0.1 s";

    const auto low = sine(20, 0.1, kRate, int(kRate));
    const auto mid = sine(1000, 0.1, kRate, int(kRate));
    const double lowDB = gainDB(low, AudioCleanup::filter(low, kRate, settings));
    const double midDB = gainDB(mid, AudioCleanup::filter(mid, kRate, settings));
    // A first-order filter at 80 Hz takes about 12.3 dB off 20 Hz and almost nothing off 1 kHz, so
    // 9 dB leaves a margin.
    EXPECT_GE(midDB - lowDB, 9.0);
}

TEST(AudioCleanupChain, ChannelsAreCleanedApart) {
    // Stereo as the clean-up holds it: one chain per channel over its plane.
    const auto left = whiteNoise(9600, 1, 0.6f);
    auto right = whiteNoise(9600, 2, 0.6f);
    // New chains for each call, and copies because run works in place: nothing but `other` differs
    // between the two results.
    const auto cleanLeft = [&](const std::vector<float>& other) {
        ChannelChain leftChain(Settings{}, kRate);
        ChannelChain rightChain(Settings{}, kRate);
        auto l = left;
        auto r = other;
        leftChain.run(l);
        rightChain.run(r);
        return l;
    };
    const auto before = cleanLeft(right);
    // Louder and upside down, so any state shared between the chains would show in the left
    // channel, which must stay equal to the bit.
    for (float& sample : right) sample *= -3;
    EXPECT_EQ(cleanLeft(right), before);
}

TEST(AudioCleanupChain, ChunksOfAnySizeGiveTheSameSoundAsOnePass) {
    // Speech-like: bursts of noise and a hum, loud enough to work every stage.
    auto in = whiteNoise(48000, 7, 0.8f);
    for (std::size_t n = 0; n < in.size(); ++n) {
        // Blocks of 4000 samples in turn quiet and loud (0 to 3999 at a hundredth, 4000 to 7999 in
        // full), so levels keep rising and falling across the chunk edges.
        in[n] *= (n / 4000) % 2 ? 1.0f : 0.01f;
        in[n] += 0.05f * float(std::sin(2 * std::numbers::pi * 50 * double(n) / kRate));
    }
    const auto whole = AudioCleanup::filter(in, kRate, Settings{});
    // With 1, all state has to pass between calls; 37 and 4096 do not divide 48000, so their last
    // chunks are short, of 11 and 2944 samples.
    for (const std::size_t chunk : {std::size_t(1), std::size_t(37), std::size_t(4096)}) {
        ChannelChain chain(Settings{}, kRate);
        auto out = in;
        for (std::size_t at = 0; at < out.size(); at += chunk)
            chain.run(std::span<float>(out).subspan(at, std::min(chunk, out.size() - at)));
        EXPECT_EQ(out, whole) << "chunks of " << chunk;
    }
}

// The same cookbook peaking filter from libavfilter's equalizer, over float
// samples of one channel.
std::vector<float> libavfilterEqualizer(const std::vector<float>& in, int rate, float gainDB) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* source = nullptr;
    AVFilterContext* equalizer = nullptr;
    AVFilterContext* sink = nullptr;
    const std::string sourceArgs =
        "sample_rate=" + std::to_string(rate) + ":sample_fmt=flt:channel_layout=mono:time_base=1/" + std::to_string(rate);
    const std::string equalizerArgs = "f=3000:t=q:w=0.9:g=" + std::to_string(gainDB);
    std::vector<float> out;
    // The graph owns the filters made in it, so freeing it is the whole clean-up on each way out.
    // After a failure the caller gets fewer samples, which its size check catches.
    const auto done = [&] {
        avfilter_graph_free(&graph);
        return out;
    };
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(), nullptr, graph) < 0 ||
        avfilter_graph_create_filter(&equalizer, avfilter_get_by_name("equalizer"), "eq", equalizerArgs.c_str(), nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) < 0)
        return done();
    // Packed float at the sink lets data[0] be read as plain samples. The choice must be made
    // before the graph is configured, when formats are settled.
    const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
    av_opt_set_int_list(sink, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (avfilter_link(source, 0, equalizer, 0) < 0 || avfilter_link(equalizer, 0, sink, 0) < 0 ||
        avfilter_graph_config(graph, nullptr) < 0)
        return done();
    Ffmpeg::FramePtr frame(av_frame_alloc());
    constexpr int kFrame = 1024;
    for (std::size_t at = 0; at <= in.size(); at += kFrame) {
        if (at < in.size()) {
            frame->nb_samples = int(std::min<std::size_t>(kFrame, in.size() - at));
            frame->format = AV_SAMPLE_FMT_FLT;
            frame->sample_rate = rate;
            av_channel_layout_default(&frame->ch_layout, 1);
            // The source's time base is 1/rate, so a time is simply a sample number.
            frame->pts = std::int64_t(at);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return done();
            std::copy_n(in.data() + at, frame->nb_samples, reinterpret_cast<float*>(frame->data[0]));
            const int added = av_buffersrc_add_frame(source, frame.get());
            av_frame_unref(frame.get());
            if (added < 0) return done();
        } else if (av_buffersrc_add_frame(source, nullptr) < 0) {
            return done();
        }
        // A negative result means no frame is ready yet or the stream has ended; either way the
        // reading stops here.
        while (av_buffersink_get_frame(sink, frame.get()) >= 0) {
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            out.insert(out.end(), samples, samples + frame->nb_samples);
            av_frame_unref(frame.get());
        }
    }
    return done();
}

TEST(AudioCleanupChain, PresenceMatchesLibavfiltersEqualizer) {
    // The centre's angle depends on the rate, so both common rates are tried, with a lift and a
    // cut. The noise peaks at 0.3 to stay clear of the clamp, which the equalizer does not have.
    for (const int rate : {48000, 44100}) {
        for (const float gain : {3.5f, -3.0f}) {
            Settings settings = allOff();
            settings.presenceDB = gain;
            const auto noise = whiteNoise(rate, 11, 0.3f);
            const auto ours = AudioCleanup::filter(noise, float(rate), settings);
            const auto theirs = libavfilterEqualizer(noise, rate, gain);
            ASSERT_EQ(theirs.size(), ours.size()) << rate << " Hz, " << gain << " dB";
            float largest = 0;
            for (std::size_t n = 0; n < ours.size(); ++n) largest = std::max(largest, std::fabs(ours[n] - theirs[n]));
            EXPECT_LE(largest, 1e-4f) << rate << " Hz, " << gain << " dB";
        }
    }
}

}  // namespace
