// Speed of the video editor's copies at 1080p30 against the ffmpeg tool doing
// the same work in the same run: a graded range (a 1:1 crop, exposure,
// contrast, saturation and warmth) and a plain trim of the same range, both
// re-encoded with the same libx264 preset and constant quality, with AAC
// sound at 128 kb/s. The grade is the same on both sides: ffmpeg applies the
// editor's own colour stages through a 3D table made by running the recipe
// over a lattice of colours (lut3d), between the same conversions to RGB and
// back to 4:2:0 that the editor makes. The copies are encoded for export
// (look-ahead, whole pictures on the threads, no B-pictures), and ffmpeg is
// given the same, so both sides run the same encoder settings. Reports the
// wall time, the processor time per output frame, the frames written, the
// file size and the peak memory of each side: the editor's as the rise of
// this process's peak over its size before the copy, ffmpeg's as its whole
// process. Sizes do not depend on the machine's load.
//
// The process pins itself to two CPUs first (ORLUNE_BENCH_ALL_CPUS=1 keeps
// every CPU), and the ffmpeg child inherits the same two.
#include "../camera/movie/two_cpus.h"
#include "editing/video_editor.h"
#include "support/media/movie_probe.h"
#include "support/media/test_clips.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr double kStart = 2;
constexpr double kEnd = 8;

QString folder() { return QDir(QDir::homePath()).filePath(QStringLiteral("bench-video-edit")); }
QString source() { return QDir(folder()).filePath(QStringLiteral("in.mov")); }

// Ten seconds of 1080p30 with real motion: a window drifting over a blurred
// noise canvas with discs on it, and stereo AAC sound.
bool writeSource() {
    if (QFile::exists(source())) return true;
    QDir().mkpath(folder());
    static const cv::Mat canvas = [] {
        cv::Mat noise(1080 + 200, 1920 + 400, CV_8UC4);
        cv::RNG rng(7);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), 3);
        for (int i = 0; i < 50; ++i)
            cv::circle(noise, cv::Point(rng.uniform(0, noise.cols), rng.uniform(0, noise.rows)), rng.uniform(20, 160),
                       cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256), 255), cv::FILLED);
        return noise;
    }();
    TestClips::Plan plan;
    plan.size = QSize(1920, 1080);
    plan.seconds = 10;
    plan.audioChannels = 2;
    plan.soundCodec = TestClips::Plan::SoundCodec::aac;
    plan.clicks = {1, 3, 5, 7, 9};
    plan.paint = [](cv::Mat& bgra, int index) {
        canvas(cv::Rect((index * 3) % 400, (index * 2) % 200, bgra.cols, bgra.rows)).copyTo(bgra);
    };
    return TestClips::make(source(), plan);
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

Run runEditor(const VideoEditor::Edit& edit) {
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
        QFile::remove(*written);
    }
    return run;
}

Run runFfmpeg(const QString& ffmpeg, const QString& filters) {
    const QString output = QDir(folder()).filePath(QStringLiteral("out.mov"));
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-ss"), QString::number(kStart),
                          QStringLiteral("-to"), QString::number(kEnd), QStringLiteral("-i"), source()};
    if (!filters.isEmpty()) arguments << QStringLiteral("-vf") << filters;
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QString::fromLatin1(VideoEditor::kPreset) << QStringLiteral("-crf")
              << QString::number(VideoEditor::kConstantQuality) << QStringLiteral("-bf") << QStringLiteral("0")
              << QStringLiteral("-profile:v") << QStringLiteral("high")
              << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
              << QStringLiteral("-b:a") << QStringLiteral("128k") << output;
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

void compare(benchmark::State& state, bool isGraded) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty() || !writeSource()) {
        state.SkipWithError(ffmpeg.isEmpty() ? "the ffmpeg tool is not installed" : "the source could not be written");
        for (auto _ : state) {
        }
        return;
    }
    VideoEditor::Edit edit;
    edit.start = kStart;
    edit.end = kEnd;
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
    // The first encoder of a process starts slow.
    VideoEditor::Edit warmUp = edit;
    warmUp.end = kStart + 0.5;
    runEditor(warmUp);

    Run ours;
    Run theirs;
    for (auto _ : state) {
        ours = runEditor(edit);
        theirs = runFfmpeg(ffmpeg, filters);
    }
    if (!ours.ok || !theirs.ok) state.SkipWithError(!ours.ok ? "the editor failed" : "ffmpeg failed");
    state.counters["editor_s"] = ours.seconds;
    state.counters["ffmpeg_s"] = theirs.seconds;
    state.counters["ratio"] = theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0;
    state.counters["editor_cpu_ms_per_frame"] = ours.frames > 0 ? 1000 * ours.cpuSeconds / ours.frames : 0;
    state.counters["ffmpeg_cpu_ms_per_frame"] = theirs.frames > 0 ? 1000 * theirs.cpuSeconds / theirs.frames : 0;
    state.counters["editor_frames"] = ours.frames;
    state.counters["ffmpeg_frames"] = theirs.frames;
    state.counters["editor_MB"] = ours.megabytes;
    state.counters["ffmpeg_MB"] = theirs.megabytes;
    state.counters["size_ratio"] = theirs.megabytes > 0 ? ours.megabytes / theirs.megabytes : 0;
    // Two peaks: the editor's above this process's size before the copy, ffmpeg's whole process.
    state.counters["editor_peak_MiB"] = ours.peakMiB;
    state.counters["ffmpeg_peak_MiB"] = theirs.peakMiB;
    state.SetLabel(std::string(VideoEditor::kPreset) + " crf " + std::to_string(VideoEditor::kConstantQuality));
}

void BM_GradedRange(benchmark::State& state) { compare(state, true); }
BENCHMARK(BM_GradedRange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTrim(benchmark::State& state) { compare(state, false); }
BENCHMARK(BM_PlainTrim)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    av_log_set_level(AV_LOG_ERROR);
    // Movies land in a throw-away home, never in the user's Pictures.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
