// Speed of the video editor's copies against the ffmpeg tool doing the same
// work in the same run, on a 60-second 1080p30 movie written the way the
// camera writes its movies (the movie writer's live settings: a key picture
// each second, no B-pictures, fragments, AAC sound) from pictures with
// camera-like detail and fresh sensor noise in every frame, so the encoders
// have real work to do.
// - A plain trim of 20 seconds, cut between key pictures at both ends, against
//   ffmpeg re-encoding the same span with the copies' libx264 preset and
//   constant quality (no B-pictures) and AAC at 128 kb/s; for information also
//   against ffmpeg's stream copy of the span, which cuts only at key pictures.
// - A graded range of 6 seconds (a 1:1 crop, exposure, contrast, saturation,
//   warmth) against ffmpeg with the same grade: the editor's own colour stages
//   run over a lattice of colours into a 3D table (lut3d), between the same
//   conversions to RGB and back to 4:2:0 that the editor makes.
// Both sides are warmed once on a short range first (the libraries loaded,
// the source in the page cache), then take turns for five rounds, the order
// swapped each round (ORLUNE_BENCH_ROUNDS changes the count). Figures are
// medians with their range: the wall time of each, the ratio of each round,
// the processor time per output frame, the frames and file size (sizes do not
// depend on the machine's load), and the peak memory: the editor's as the rise
// of this process's peak over its size before the copy, ffmpeg's its whole
// process. The plain trim's copy is checked once with ffprobe, which must
// decode every picture without a word on its error output.
//
// The process pins itself to two CPUs first (ORLUNE_BENCH_ALL_CPUS=1 keeps
// every CPU), and the ffmpeg child inherits the same two.
#include "../camera/movie/two_cpus.h"
#include "../support/throwaway_home.h"
#include "editing/video_editor.h"
#include "media/movies/movie_writer.h"
#include "support/media/movie_probe.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kSourceSeconds = 60;
constexpr int kFrameRate = 30;
// The plain trim: 20 seconds, both cuts between key pictures.
constexpr double kTrimStart = 20.4;
constexpr double kTrimEnd = 40.4;
constexpr double kTrimTarget = 0.5;  // against ffmpeg re-encoding the span
// The graded range.
constexpr double kGradedStart = 20.4;
constexpr double kGradedEnd = 26.4;
constexpr double kGradedTarget = 1.2;
// The short range both sides are warmed on.
constexpr double kWarmStart = 2.4;
constexpr double kWarmEnd = 3.4;

QString folder() { return QDir(QDir::homePath()).filePath(QStringLiteral("bench-video-edit")); }
QString source() { return QDir(folder()).filePath(QStringLiteral("camera.mov")); }

int rounds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ORLUNE_BENCH_ROUNDS", &ok);
    return ok && asked > 0 ? asked : 5;
}

// A scene with the detail a camera sees: fine texture at two scales, objects
// with hard edges and thin lines, larger than the picture so the view can pan.
cv::Mat cameraScene() {
    cv::Mat fine(1080 + 240, 1920 + 480, CV_8UC4);
    cv::RNG rng(7);
    rng.fill(fine, cv::RNG::UNIFORM, 0, 256);
    cv::Mat coarse;
    cv::GaussianBlur(fine, coarse, cv::Size(0, 0), 9);
    cv::GaussianBlur(fine, fine, cv::Size(0, 0), 1.2);
    cv::Mat scene;
    cv::addWeighted(fine, 0.45, coarse, 0.55, 0, scene);
    for (int i = 0; i < 80; ++i)
        cv::circle(scene, cv::Point(rng.uniform(0, scene.cols), rng.uniform(0, scene.rows)), rng.uniform(10, 140),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256), 255),
                   rng.uniform(0, 2) ? cv::FILLED : rng.uniform(2, 9), cv::LINE_AA);
    for (int i = 0; i < 300; ++i)
        cv::line(scene, cv::Point(rng.uniform(0, scene.cols), rng.uniform(0, scene.rows)),
                 cv::Point(rng.uniform(0, scene.cols), rng.uniform(0, scene.rows)),
                 cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256), 255), 1, cv::LINE_AA);
    return scene;
}

// Sixty seconds of 1080p30 through the camera's movie writer settings: a view
// panning slowly over the scene with a little hand shake, fresh sensor noise
// on every frame, and stereo room sound with a tone in it.
bool writeSource() {
    if (QFile::exists(source())) return true;
    QDir().mkpath(folder());
    const cv::Mat scene = cameraScene();
    // Sensor noise from a bank of frames, a different one at a different
    // offset each frame, added around zero (+grain, then −12).
    std::vector<cv::Mat> grains(7);
    cv::RNG rng(11);
    for (cv::Mat& grain : grains) {
        grain.create(1080 + 16, 1920 + 16, CV_8UC4);
        rng.fill(grain, cv::RNG::NORMAL, 12, 5);
    }
    MovieWriterSettings settings;
    settings.path = source();
    settings.width = 1920;
    settings.height = 1080;
    settings.bitRate = std::int64_t(1920.0 * 1080.0 * 0.12 * kFrameRate);  // the camera's rate for the size
    settings.frameRate = kFrameRate;
    settings.timeBase = AVRational{1, 90000};                               // capture times
    settings.preset = QStringLiteral("superfast");                          // the camera's preset
    settings.withAudio = true;
    settings.audioChannels = 2;
    settings.audioBitRate = 128'000;
    auto writer = MovieWriter::create(settings);
    if (!writer) return false;
    cv::Mat picture(1080, 1920, CV_8UC4);
    AudioBuffer sound;
    sound.sampleRate = 48000;
    sound.channels = 2;
    const int samplesPerFrame = sound.sampleRate / kFrameRate;
    std::vector<float> samples(std::size_t(samplesPerFrame) * 2);
    const int frames = int(kSourceSeconds * kFrameRate);
    for (int index = 0; index < frames; ++index) {
        const double t = double(index) / kFrameRate;
        const int x = int(std::lround(200 + 180 * std::sin(t / 9) + 3 * std::sin(t * 7.3)));
        const int y = int(std::lround(110 + 90 * std::sin(t / 13) + 2 * std::cos(t * 6.1)));
        const cv::Mat& grain = grains[std::size_t(index) % grains.size()];
        const int shift = (index * 5) % 16;
        cv::add(scene(cv::Rect(x, y, 1920, 1080)), grain(cv::Rect(shift, 15 - shift, 1920, 1080)), picture);
        cv::subtract(picture, cv::Scalar(12, 12, 12, 0), picture);
        if (!(*writer)->appendVideo(picture, std::int64_t(index) * (90000 / kFrameRate))) return false;
        for (int i = 0; i < samplesPerFrame; ++i) {
            const double at = t + double(i) / sound.sampleRate;
            const auto value = float(0.1 * std::sin(2 * std::numbers::pi * 440 * at) + 0.02 * rng.gaussian(1.0));
            samples[std::size_t(i) * 2] = value;
            samples[std::size_t(i) * 2 + 1] = value;
        }
        sound.samples = QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
        if (!(*writer)->appendAudio(sound, std::int64_t(index) * samplesPerFrame)) return false;
    }
    return (*writer)->finish().has_value();
}

// The grade's colour stages; every one works on each pixel alone.
ImageAdjustments colours() {
    ImageAdjustments adjustments;
    adjustments.exposure = 0.5f;
    adjustments.contrast = 1.2f;
    adjustments.saturation = 1.3f;
    adjustments.temperature = 5000;
    return adjustments;
}

ImageAdjustments graded() {
    ImageAdjustments adjustments = colours();
    adjustments.crop = ImageAdjustments::UnitRect{420.0 / 1920.0, 0, 1080.0 / 1920.0, 1};
    return adjustments;
}

// The colour stages as a 33-point 3D table (.cube, red changing fastest):
// the recipe run over a lattice of every 33rd level of each channel.
QString writeGradeTable() {
    constexpr int kPoints = 33;
    cv::Mat lattice(kPoints * kPoints, kPoints, CV_8UC4);
    const auto level = [](int index) { return cv::saturate_cast<uchar>(std::lround(index * 255.0 / (kPoints - 1))); };
    for (int blue = 0; blue < kPoints; ++blue)
        for (int green = 0; green < kPoints; ++green)
            for (int red = 0; red < kPoints; ++red)
                lattice.at<cv::Vec4b>(blue * kPoints + green, red) = {level(blue), level(green), level(red), 255};
    const cv::Mat graded = colours().apply(lattice);
    const QString path = QDir(folder()).filePath(QStringLiteral("grade.cube"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QByteArray text = "LUT_3D_SIZE " + QByteArray::number(kPoints) + '\n';
    for (int row = 0; row < graded.rows; ++row)
        for (int column = 0; column < graded.cols; ++column) {
            const cv::Vec4b pixel = graded.at<cv::Vec4b>(row, column);
            text += QByteArray::number(pixel[2] / 255.0, 'f', 6) + ' ' + QByteArray::number(pixel[1] / 255.0, 'f', 6) + ' ' +
                    QByteArray::number(pixel[0] / 255.0, 'f', 6) + '\n';
        }
    return file.write(text) == text.size() ? path : QString();
}

double cpuSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory of this process from now on (Linux resets it on "5").
void resetPeakMemory() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}
double memoryMiB(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    int frames = 0;
    double megabytes = 0;
};

int framesOf(const QString& path) {
    const auto probe = MovieProbe::read(path);
    return probe ? probe->videoPackets : 0;
}

// ffprobe decoding every picture of a movie: how many, and whether it said
// anything on its error output.
struct CleanDecode {
    int frames = 0;
    bool quiet = false;
};
CleanDecode decodeWithFfprobe(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-count_frames"),
                                              QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) return {};
    return {process.readAllStandardOutput().trimmed().toInt(), process.readAllStandardError().trimmed().isEmpty()};
}

// One copy by the editor; with `check`, its movie decoded by ffprobe first.
Run runEditor(const VideoEditor::Edit& edit, CleanDecode* check = nullptr) {
    resetPeakMemory();
    const double residentBefore = memoryMiB("VmRSS:");
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const auto written = VideoEditor::exportClipNow(source(), edit, {}, folder());
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    run.cpuSeconds = cpuSeconds(after) - cpuSeconds(before);
    run.peakMiB = memoryMiB("VmHWM:") - residentBefore;
    run.ok = written.has_value();
    if (written) {
        run.frames = framesOf(*written);
        run.megabytes = double(QFileInfo(*written).size()) / 1e6;
        if (check) *check = decodeWithFfprobe(*written);
        QFile::remove(*written);
    }
    return run;
}

// What ffmpeg is asked to do with the range.
enum class Tool { reencode, streamCopy };

Run runFfmpeg(const QString& ffmpeg, Tool tool, double from, double to, const QString& filters) {
    const QString output = QDir(folder()).filePath(QStringLiteral("out.mov"));
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-ss"), QString::number(from),
                          QStringLiteral("-to"), QString::number(to), QStringLiteral("-i"), source()};
    if (tool == Tool::streamCopy) {
        arguments << QStringLiteral("-c") << QStringLiteral("copy") << output;
    } else {
        if (!filters.isEmpty()) arguments << QStringLiteral("-vf") << filters;
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QString::fromLatin1(VideoEditor::kPreset) << QStringLiteral("-crf")
                  << QString::number(VideoEditor::kConstantQuality) << QStringLiteral("-bf") << QStringLiteral("0")
                  << QStringLiteral("-profile:v") << QStringLiteral("high") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-b:a") << QStringLiteral("128k") << output;
    }
    std::vector<QByteArray> storage{QFile::encodeName(ffmpeg)};
    for (const QString& argument : arguments) storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = cpuSeconds(usage);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.frames = run.ok ? framesOf(output) : 0;
    run.megabytes = run.ok ? double(QFileInfo(output).size()) / 1e6 : 0;
    QFile::remove(output);
    return run;
}

// The median of some figures and their range.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}
std::string shown(const Spread& spread, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f%s [%.3f–%.3f]", spread.median, unit, spread.low, spread.high);
    return text;
}

// The rounds of one comparison: the editor, ffmpeg re-encoding, and (for the
// plain trim) ffmpeg's stream copy, taking turns.
struct Rounds {
    std::vector<Run> editor;
    std::vector<Run> reencode;
    std::vector<Run> streamCopy;
    bool ok() const {
        const auto good = [](const std::vector<Run>& runs) { return std::ranges::all_of(runs, &Run::ok); };
        return good(editor) && good(reencode) && good(streamCopy);
    }
};

std::vector<double> seconds(const std::vector<Run>& runs) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.seconds);
    return values;
}
std::vector<double> ratios(const std::vector<Run>& ours, const std::vector<Run>& theirs) {
    std::vector<double> values;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        if (theirs[i].seconds > 0) values.push_back(ours[i].seconds / theirs[i].seconds);
    return values;
}
double cpuMsPerFrame(const std::vector<Run>& runs) {
    std::vector<double> values;
    for (const Run& run : runs)
        if (run.frames > 0) values.push_back(1000 * run.cpuSeconds / run.frames);
    return spreadOf(values).median;
}

void compare(benchmark::State& state, bool isGraded) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const auto made = std::chrono::steady_clock::now();
    if (ffmpeg.isEmpty() || !writeSource()) {
        state.SkipWithError(ffmpeg.isEmpty() ? "the ffmpeg tool is not installed" : "the source could not be written");
        for (auto _ : state) {
        }
        return;
    }
    const double making = std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
    if (making > 1) std::printf("The 60-s camera movie was written in %.1f s.\n", making);
    const double from = isGraded ? kGradedStart : kTrimStart;
    const double to = isGraded ? kGradedEnd : kTrimEnd;
    VideoEditor::Edit edit;
    edit.start = from;
    edit.end = to;
    if (isGraded) edit.adjustments = graded();
    const QString table = isGraded ? writeGradeTable() : QString();
    if (isGraded && table.isEmpty()) state.SkipWithError("the grade's table could not be written");
    // The editor's way: the crop, the source's BT.709 limited range to RGB, the
    // grade, back to BT.709 limited-range 4:2:0.
    const QString filters =
        isGraded ? QStringLiteral("crop=1080:1080:420:0,scale=in_color_matrix=bt709:in_range=tv,format=rgb24,"
                                  "lut3d=file=%1,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p")
                       .arg(table)
                 : QString();

    // Both sides warm: each has run once on a short range of the same kind.
    VideoEditor::Edit warm = edit;
    warm.start = kWarmStart;
    warm.end = kWarmEnd;
    runEditor(warm);
    runFfmpeg(ffmpeg, Tool::reencode, kWarmStart, kWarmEnd, filters);
    if (!isGraded) runFfmpeg(ffmpeg, Tool::streamCopy, kWarmStart, kWarmEnd, {});

    Rounds rounds_;
    CleanDecode decoded;
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round) {
            const auto ours = [&] {
                rounds_.editor.push_back(runEditor(edit, !isGraded && round == 0 ? &decoded : nullptr));
            };
            const auto theirs = [&] {
                rounds_.reencode.push_back(runFfmpeg(ffmpeg, Tool::reencode, from, to, filters));
                if (!isGraded) rounds_.streamCopy.push_back(runFfmpeg(ffmpeg, Tool::streamCopy, from, to, {}));
            };
            if (round % 2 == 0) {
                ours();
                theirs();
            } else {
                theirs();
                ours();
            }
        }
    }
    if (!rounds_.ok()) state.SkipWithError("a copy failed");
    const Spread editor = spreadOf(seconds(rounds_.editor));
    const Spread reencode = spreadOf(seconds(rounds_.reencode));
    const Spread ratio = spreadOf(ratios(rounds_.editor, rounds_.reencode));
    const Run& ours = rounds_.editor.front();
    const Run& theirs = rounds_.reencode.front();
    state.counters["editor_s"] = editor.median;
    state.counters["ffmpeg_s"] = reencode.median;
    state.counters["ratio"] = ratio.median;
    state.counters["ratio_low"] = ratio.low;
    state.counters["ratio_high"] = ratio.high;
    state.counters["editor_cpu_ms_per_frame"] = cpuMsPerFrame(rounds_.editor);
    state.counters["ffmpeg_cpu_ms_per_frame"] = cpuMsPerFrame(rounds_.reencode);
    state.counters["editor_frames"] = ours.frames;
    state.counters["ffmpeg_frames"] = theirs.frames;
    state.counters["editor_MB"] = ours.megabytes;
    state.counters["ffmpeg_MB"] = theirs.megabytes;
    state.counters["size_ratio"] = theirs.megabytes > 0 ? ours.megabytes / theirs.megabytes : 0;
    // Two peaks: the editor's above this process's size before the copy, ffmpeg's whole process.
    state.counters["editor_peak_MiB"] = ours.peakMiB;
    state.counters["ffmpeg_peak_MiB"] = theirs.peakMiB;
    const double target = isGraded ? kGradedTarget : kTrimTarget;
    std::printf("%s, %.0f s of 1080p30, %d rounds: editor %s, ffmpeg re-encode %s; ratio %s (target <= %.2f: %s)\n",
                isGraded ? "Graded range" : "Plain trim", to - from, rounds(), shown(editor, " s").c_str(),
                shown(reencode, " s").c_str(), shown(ratio, "").c_str(), target,
                ratio.median <= target ? "met" : "missed");
    if (!isGraded) {
        const Spread streamCopy = spreadOf(seconds(rounds_.streamCopy));
        const Spread copyRatio = spreadOf(ratios(rounds_.editor, rounds_.streamCopy));
        state.counters["copy_s"] = streamCopy.median;
        state.counters["copy_ratio"] = copyRatio.median;
        state.counters["decoded_frames"] = decoded.frames;
        std::printf("  for information: ffmpeg stream copy %s; editor / stream copy %s\n",
                    shown(streamCopy, " s").c_str(), shown(copyRatio, "").c_str());
        std::printf("  the trim decodes in ffprobe: %d of %d pictures, %s\n", decoded.frames, ours.frames,
                    decoded.quiet ? "nothing on its error output" : "WITH ERRORS");
        if (!decoded.quiet || decoded.frames != ours.frames) state.SkipWithError("the trim does not decode cleanly");
    }
    std::fflush(stdout);
    state.SetLabel(std::string(VideoEditor::kPreset) + " crf " + std::to_string(VideoEditor::kConstantQuality));
}

void BM_PlainTrim(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_PlainTrim)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradedRange(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_GradedRange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    av_log_set_level(AV_LOG_ERROR);
    // Movies land in a throw-away home, never in the user's Pictures.
    const ThrowawayHome home;
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
