// Speed of the trim strip's frames: the twelve thumbnails of a 60 s 1080p30
// H.264 clip with a key picture every 250 frames, each the exact frame on
// screen at its time, against the ffmpeg tool asked for the same twelve
// frames one run at a time (it seeks exactly by default), in the same run.
// Reports the wall time of each and their ratio.
//
// The process pins itself to two CPUs first (ORLUNE_BENCH_ALL_CPUS=1 keeps
// every CPU), and the ffmpeg children inherit the same two.
#include "../camera/movie/two_cpus.h"
#include "editing/trim_thumbnail_loader.h"
#include "../support/throwaway_home.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

constexpr double kSeconds = 60;

QString folder() { return QDir(QDir::homePath()).filePath(QStringLiteral("bench-trim-strip")); }
QString source() { return QDir(folder()).filePath(QStringLiteral("in.mov")); }

bool run(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments) storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A moving test picture, its key pictures 250 frames apart and nowhere else.
bool writeSource(const QString& ffmpeg) {
    if (QFile::exists(source())) return true;
    QDir().mkpath(folder());
    return run(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(kSeconds),
                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                        QStringLiteral("-g"), QStringLiteral("250"), QStringLiteral("-keyint_min"),
                        QStringLiteral("250"), QStringLiteral("-sc_threshold"), QStringLiteral("0"), source()});
}

double ffmpegTwelve(const QString& ffmpeg) {
    const QString output = QDir(folder()).filePath(QStringLiteral("frame.png"));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < TrimThumbnailLoader::kCount; ++i) {
        const double at = kSeconds * i / TrimThumbnailLoader::kCount;
        run(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-ss"), QString::number(at), QStringLiteral("-i"), source(),
                     QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                     QStringLiteral("scale=160:160:force_original_aspect_ratio=decrease"), output});
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QFile::remove(output);
    return seconds;
}

void BM_TwelveThumbnails(benchmark::State& state) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty() || !writeSource(ffmpeg)) {
        state.SkipWithError(ffmpeg.isEmpty() ? "the ffmpeg tool is not installed" : "the source could not be written");
        for (auto _ : state) {
        }
        return;
    }
    double ours = 0;
    double theirs = 0;
    std::size_t made = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        made = TrimThumbnailLoader::frames(source()).size();
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        theirs = ffmpegTwelve(ffmpeg);
    }
    if (made != TrimThumbnailLoader::kCount) state.SkipWithError("the loader did not make twelve frames");
    state.counters["loader_s"] = ours;
    state.counters["ffmpeg_s"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["frames"] = double(made);
}
BENCHMARK(BM_TwelveThumbnails)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    av_log_set_level(AV_LOG_ERROR);
    // The clip lands in a throw-away home.
    const ThrowawayHome home;
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
