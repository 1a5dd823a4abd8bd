// The speech clean-up against FFmpeg doing the same work, measured in the
// same run:
// - the chain over ten minutes of stereo 48 kHz float sound, against a
//   libavfilter graph of the nearest filters run in this process on the same
//   samples (target: at most 1.0 × its time);
// - the whole clean-up of a ten-minute 1080p stereo clip, against the
//   `ffmpeg` tool copying the picture and filtering and encoding the sound
//   with that graph (target: at most 1.2 × its time);
// - the peak resident memory of a clean-up of a 60-minute clip against a
//   10-minute one, each in a process of its own (target: at most 1.2 ×).
// Clips are made with the `ffmpeg` tool in a throw-away folder, which is
// removed at the end. ORLUNE_BENCH_MINUTES shortens the long clips (the
// 60-minute one is six times as long).
#include "editing/audio_cleanup.h"
#include "editing/audio_cleanup_channel_chain.h"

#include "media/movies/ffmpeg_handles.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Times the clean-up against FFmpeg, compares its peak memory on two clip lengths and turns the
// outcome into an exit code. The program plays two roles: started plainly, it generates the sound
// and clips and does the comparing; started with `--clean`, it runs one clean-up and prints two
// figures, which cleanInChild() in the parent reads back. The filter graph below serves both the
// in-process run and the `ffmpeg` tool, so a change to it shifts two of the ratios. Failed
// measurements come back as a negative time or a zero, which main() counts as a missed target.
const char* const kGraph =
    "highpass=f=80:p=1,agate=threshold=0.00794:range=0.2512,equalizer=f=3000:t=q:w=0.9:g=3.5,"
    "acompressor=threshold=0.1259:ratio=3:makeup=2,alimiter=limit=0.97";

// Text that is not a number parses to 0, so "abc", "0" and "-3" all fall back to 10, just as an
// unset variable does.
int minutes() {
    const QByteArray asked = qgetenv("ORLUNE_BENCH_MINUTES");
    const int value = asked.isEmpty() ? 10 : asked.toInt();
    return value > 0 ? value : 10;
}

// Speech-like sound, a plane per channel.
std::vector<std::vector<float>> speech(int channels, int rate, std::int64_t frames) {
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
    // The fixed seed gives the same samples on every run. One generator serves the channels in
    // turn, so their hiss differs.
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> hiss(-0.005f, 0.005f);
    for (int channel = 0; channel < channels; ++channel)
        for (std::int64_t n = 0; n < frames; ++n) {
            const double t = double(n) / rate;
            // Cutting off the negative half of a 2.5 Hz sine gives 0.2 s of tone, then 0.2 s with
            // only hum and hiss, so the sound keeps moving between loud and quiet. The sum peaks
            // below 0.4 + 0.04 + 0.005 = 0.445, well inside full scale.
            const double syllables = std::max(0.0, std::sin(2 * std::numbers::pi * 2.5 * t));
            planes[std::size_t(channel)][std::size_t(n)] =
                float(0.4 * syllables * std::sin(2 * std::numbers::pi * (220 + 90 * channel) * t) +
                      0.04 * std::sin(2 * std::numbers::pi * 50 * t)) + hiss(generator);
        }
    return planes;
}

// The planes are taken by value because run() gets a writable view of them. The caller's samples
// stay as they were, and the copy is made before the timer starts. There must be at least one
// plane.
double ourChain(std::vector<std::vector<float>> planes, int rate) {
    QElapsedTimer timer;
    timer.start();
    std::vector<AudioCleanup::ChannelChain> chains;
    // One chain per channel, kept for the whole length rather than made anew for each chunk.
    for (std::size_t channel = 0; channel < planes.size(); ++channel) chains.emplace_back(AudioCleanup::Settings{}, float(rate));
    // In chunks of a second, as a clean-up runs it.
    const std::size_t length = planes.front().size();
    // The last chunk is cut to what is left, so a length that is no multiple of the rate stays in
    // bounds.
    for (std::size_t at = 0; at < length; at += std::size_t(rate))
        for (std::size_t channel = 0; channel < planes.size(); ++channel)
            chains[channel].run(std::span<float>(planes[channel]).subspan(at, std::min<std::size_t>(std::size_t(rate), length - at)));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // A volatile read of one processed sample keeps the optimiser from dropping the work as
    // unused. It comes after the time is taken.
    volatile float keep = planes.front()[length / 2];
    (void)keep;
    return seconds;
}

// Needs two planes of equal length, as the stereo layout is fixed here. Returns -1 if the graph
// cannot be built or gives back too little sound. The time covers filling the frames as well as
// filtering, but not building the graph.
double libavfilterChain(const std::vector<std::vector<float>>& planes, int rate) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    const std::string sourceArgs = "sample_rate=" + std::to_string(rate) +
                                   ":sample_fmt=fltp:channel_layout=stereo:time_base=1/" + std::to_string(rate);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    double seconds = -1;
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(), nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) >= 0) {
        // The sink takes planar float only, the layout the samples came in, so any conversion the
        // filters need happens inside the graph and is timed with it.
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
        av_opt_set_int_list(sink, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
        // The names are seen from outside the parsed text: `outputs` is the source's open end,
        // which feeds the graph's first filter, and `inputs` is the sink's, which takes from the
        // last. "in" and "out" are the labels the parser assumes for ends the text leaves unnamed.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        if (avfilter_graph_parse_ptr(graph, kGraph, &inputs, &outputs, nullptr) >= 0 &&
            avfilter_graph_config(graph, nullptr) >= 0) {
            QElapsedTimer timer;
            timer.start();
            Ffmpeg::FramePtr frame(av_frame_alloc());
            const std::size_t length = planes.front().size();
            constexpr std::size_t kFrame = 4096;
            std::int64_t received = 0;
            for (std::size_t at = 0; at <= length; at += kFrame) {
                if (at < length) {
                    // Format, channel layout and sample count must be set before
                    // av_frame_get_buffer(), which sizes the planes from them. They are set on
                    // each pass because av_frame_unref() clears them.
                    frame->nb_samples = int(std::min(kFrame, length - at));
                    frame->format = AV_SAMPLE_FMT_FLTP;
                    frame->sample_rate = rate;
                    av_channel_layout_default(&frame->ch_layout, 2);
                    // The time base is one sample, so the timestamp is simply the sample index: 0,
                    // 4096, 8192 and so on.
                    frame->pts = std::int64_t(at);
                    if (av_frame_get_buffer(frame.get(), 0) < 0) break;
                    for (int channel = 0; channel < 2; ++channel)
                        std::copy_n(planes[std::size_t(channel)].data() + at, frame->nb_samples,
                                    reinterpret_cast<float*>(frame->extended_data[channel]));
                    // On success the source takes over the frame's buffers. The unref also clears
                    // the frame after a failure, so the same one can receive output below.
                    const int added = av_buffersrc_add_frame(source, frame.get());
                    av_frame_unref(frame.get());
                    if (added < 0) break;
                } else if (av_buffersrc_add_frame(source, nullptr) < 0) {
                    break;
                }
                // One frame in may give none or several out, so the sink is emptied until it
                // reports that it has no more for now.
                while (av_buffersink_get_frame(sink, frame.get()) >= 0) {
                    received += frame->nb_samples;
                    av_frame_unref(frame.get());
                }
            }
            seconds = double(timer.nsecsElapsed()) / 1e9;
            // Filters may hold some samples back, so the count need not match exactly. Ten minutes
            // is 28,800,000 samples per channel, and fewer than 25,920,000 returned voids the
            // time.
            if (received < std::int64_t(length) * 9 / 10) seconds = -1;
        }
    }
    // Reached on success and failure alike. The source and sink belong to the graph and go with
    // it.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graph);
    return seconds;
}

// Waits without a time limit, since encoding a long clip can take many minutes. The tool's error
// output goes straight to this program's.
bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

// A clip of `seconds` with a moving picture and stereo speech-like sound.
bool makeClip(const QString& path, int seconds, const QString& size, int rate) {
    const QString duration = QString::number(seconds);
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(duration),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("aevalsrc=0.4*max(0\\,sin(2*PI*2.5*t))*sin(2*PI*220*t)+0.04*sin(2*PI*50*t)|"
                                   "0.4*max(0\\,sin(2*PI*2.5*t))*sin(2*PI*310*t)+0.04*sin(2*PI*50*t):s=48000:d=%1")
                        .arg(duration),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                    QStringLiteral("-crf"), QStringLiteral("30"), QStringLiteral("-g"), QStringLiteral("60"),
                    QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), path});
}

// The clean-up alone, in this process: prints its time and peak memory.
int cleanOnly(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    auto future = AudioCleanup::process(path, {});
    future.waitForFinished();
    const auto result = future.result();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!result) {
        std::fprintf(stderr, "clean-up failed: %s\n", qPrintable(result.error().errorDescription()));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("ORLUNE_BENCH_KEEP")) QFile::remove(*result);
    // VmHWM is the highest resident size the process has reached, in kB. It stays 0 if the line
    // cannot be read, and the memory target then counts as missed.
    long peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').front().toLong();
    // cleanInChild() splits standard output at spaces and wants exactly two parts, so nothing else
    // may be printed there.
    std::printf("%f %ld\n", seconds, peak);
    return 0;
}

struct Cleaned {
    double seconds = -1;
    long peakKiB = 0;
};

// Runs this same program on one clip, so the peak belongs to that clean-up alone. The time is the
// child's own and leaves out its start-up. If the child fails, the defaults of -1 and 0 are
// returned.
Cleaned cleanInChild(const QString& self, const QString& path, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(self, {QStringLiteral("--clean"), path});
    Cleaned cleaned;
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return cleaned;
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() == 2) {
        cleaned.seconds = figures[0].toDouble();
        cleaned.peakKiB = figures[1].toLong();
    }
    return cleaned;
}

// Unlike the child's figure, this time includes starting the tool. Removing the output is not
// timed.
double ffmpegCleanup(const QString& path, const QString& out) {
    QElapsedTimer timer;
    timer.start();
    if (!runTool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c:v"),
                  QStringLiteral("copy"), QStringLiteral("-af"), QString::fromLatin1(kGraph), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), out}))
        return -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(out);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Must come before any measuring: without it each child would run the whole benchmark and
    // start children of its own.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--clean")) return cleanOnly(arguments[2]);

    bool met = true;
    const int length = minutes();
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(home);

    // The chain.
    constexpr int kRate = 48000;
    {
        // Ten minutes takes about 230 MB here, and ourChain() copies it. The block frees it before
        // the clips are made.
        const auto planes = speech(2, kRate, std::int64_t(kRate) * 60 * length);
        const double theirs = libavfilterChain(planes, kRate);
        const double ours = ourChain(planes, kRate);
        const double ratio = theirs > 0 ? ours / theirs : 0;
        std::printf("chain, %d min stereo 48 kHz: ours %.3f s, libavfilter graph %.3f s, ratio %.2f (target <= 1.0)\n",
                    length, ours, theirs, ratio);
        // A failed graph leaves the ratio at 0, which would pass the limit, hence the separate
        // check on the time.
        met &= theirs > 0 && ratio <= 1.0;
    }

    // The whole clean-up of a 1080p clip.
    {
        const QString clip = root.filePath(QStringLiteral("clip-1080p.mov"));
        if (!makeClip(clip, 60 * length, QStringLiteral("1920x1080"), 30)) return 2;
        const double theirs = ffmpegCleanup(clip, root.filePath(QStringLiteral("ffmpeg-out.mov")));
        const Cleaned ours = cleanInChild(arguments[0], clip, home);
        const double ratio = theirs > 0 && ours.seconds > 0 ? ours.seconds / theirs : 0;
        std::printf("clean-up, %d min 1080p stereo clip: ours %.2f s, ffmpeg tool %.2f s, ratio %.2f (target <= 1.2)\n",
                    length, ours.seconds, theirs, ratio);
        met &= ratio > 0 && ratio <= 1.2;
        // Frees the disk space before the longer clips are written.
        QFile::remove(clip);
    }

    // Memory against length.
    {
        const QString shorter = root.filePath(QStringLiteral("clip-short.mov"));
        const QString longer = root.filePath(QStringLiteral("clip-long.mov"));
        // Both clips share picture size and frame rate, so only the length differs. A peak of 300
        // MiB against 345 MiB gives 1.15 and meets the target.
        if (!makeClip(shorter, 60 * length, QStringLiteral("320x240"), 10) ||
            !makeClip(longer, 6 * 60 * length, QStringLiteral("320x240"), 10))
            return 2;
        const Cleaned small = cleanInChild(arguments[0], shorter, home);
        const Cleaned large = cleanInChild(arguments[0], longer, home);
        const double ratio = small.peakKiB > 0 ? double(large.peakKiB) / double(small.peakKiB) : 0;
        std::printf("peak memory: %d min clip %.1f MiB, %d min clip %.1f MiB, ratio %.2f (target <= 1.2)\n", length,
                    double(small.peakKiB) / 1024, 6 * length, double(large.peakKiB) / 1024, ratio);
        met &= ratio > 0 && ratio <= 1.2;
    }
    // Exit codes: 0 when every target is met, 1 when one is missed, 2 when a clip could not be
    // made.
    return met ? 0 : 1;
}
