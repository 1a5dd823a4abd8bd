// Encoding speed of the movie engine at 1080p, against the ffmpeg tool with
// the same encoder, preset and bit rate on the same raw pictures, and the
// settings the engine's writer gives x264: no B-pictures, no look-ahead, a
// key picture every second. The two take turns, three times each (the order
// swapped every round), so a change in the machine's load weighs on both.
//
// The process pins itself to two CPUs first (set ORLUNE_BENCH_ALL_CPUS=1 to
// keep every CPU), so both the engine and the ffmpeg child encode on two.
#include "camera/engines/video_engine.h"
#include "two_cpus.h"
#include "../../support/throwaway_home.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;
constexpr int kMaxFramesInFlight = 4;

// A textured canvas larger than a frame; frame i is a window into it that
// moves a little every frame, so the encoder sees real motion.
const cv::Mat& canvas() {
    static const cv::Mat image = [] {
        cv::Mat noise(kHeight + 160, kWidth + 320, CV_8UC4);
        cv::RNG rng(42);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), 3);
        for (int i = 0; i < 40; ++i)
            cv::circle(noise, cv::Point(rng.uniform(0, noise.cols), rng.uniform(0, noise.rows)),
                       rng.uniform(20, 160), cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256), 255),
                       cv::FILLED);
        return noise;
    }();
    return image;
}

cv::Mat frameAt(int index) {
    return canvas()(cv::Rect((index * 3) % 320, (index * 2) % 160, kWidth, kHeight));
}

CaptureContext fullHd() {
    CaptureContext context;
    context.dimensions = QSizeF(kWidth, kHeight);
    context.frameRate = 30;
    return context;
}

bool recordThroughEngine(int frames) {
    VideoEngine engine;
    if (!engine.begin(fullHd())) return false;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        // Feed as fast as the writer takes frames, so none waits long enough to be dropped.
        while (engine.framesInFlight() >= kMaxFramesInFlight) std::this_thread::sleep_for(200us);
        engine.receive(CameraFrame{frameAt(i), start + std::chrono::microseconds(i * 1'000'000LL / 30)});
    }
    auto future = engine.finish();
    future.waitForFinished();
    const auto result = future.result();
    if (result) QFile::remove(result->url);
    return result.has_value();
}

void BM_EngineEncode1080p(benchmark::State& state) {
    recordThroughEngine(20);  // the first encoder of a process starts slow
    for (auto _ : state) {
        if (!recordThroughEngine(kFrames)) state.SkipWithError("the engine failed");
    }
    state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(VideoEngine::kEncoderPreset);
}
BENCHMARK(BM_EngineEncode1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the ffmpeg tool on the raw pictures, written into its standard input
// through a plain pipe so that feeding it costs no more than a copy.
bool encodeWithFfmpeg(const QString& ffmpeg, const QString& preset, const QString& output) {
    const QStringList arguments{
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
        QStringLiteral("-s"), QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), QStringLiteral("-r"),
        QStringLiteral("30"), QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-c:v"),
        QStringLiteral("libx264"), QStringLiteral("-preset"), preset, QStringLiteral("-profile:v"),
        QStringLiteral("high"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-b:v"),
        QString::number(VideoEngine::bitRate(kWidth, kHeight)),
        // What the engine's writer asks of x264: pictures leave in the order
        // they came, nothing is looked at ahead, a key picture each second.
        QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-rc-lookahead"), QStringLiteral("0"),
        QStringLiteral("-x264-params"), QStringLiteral("sync-lookahead=0"), QStringLiteral("-g"), QStringLiteral("60"),
        QStringLiteral("-force_key_frames"), QStringLiteral("expr:gte(t,n_forced*1)"), QStringLiteral("-y"), output};
    std::vector<QByteArray> storage{QFile::encodeName(ffmpeg)};
    for (const QString& argument : arguments) storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    bool written = spawned == 0;
    for (int i = 0; written && i < kFrames; ++i) {
        const cv::Mat frame = frameAt(i);
        for (int row = 0; written && row < frame.rows; ++row) {
            const char* bytes = reinterpret_cast<const char*>(frame.ptr(row));
            std::size_t left = std::size_t(frame.cols) * 4;
            while (left > 0) {
                const ssize_t n = write(fds[1], bytes, left);
                if (n <= 0) {
                    written = false;
                    break;
                }
                bytes += n;
                left -= std::size_t(n);
            }
        }
    }
    close(fds[1]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The engine and the ffmpeg tool with the engine's own preset, taking turns.
void BM_EngineAgainstFfmpeg1080p(benchmark::State& state) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("the ffmpeg tool is not installed (scripts/deps)");
        for (auto _ : state) {
        }
        return;
    }
    const QString output = QDir(QDir::homePath()).filePath(QStringLiteral("reference.mov"));
    recordThroughEngine(20);  // the first encoder of a process starts slow
    double engineSeconds = 0, ffmpegSeconds = 0;
    constexpr int kRounds = 3;
    const auto timed = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        const bool done = work();
        return done ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const auto engine = [] { return recordThroughEngine(kFrames); };
            const auto tool = [&] {
                return encodeWithFfmpeg(ffmpeg, QString::fromLatin1(VideoEngine::kEncoderPreset), output);
            };
            const double first = round % 2 == 0 ? timed(engine) : timed(tool);
            const double second = round % 2 == 0 ? timed(tool) : timed(engine);
            if (first < 0 || second < 0) state.SkipWithError("an encoder failed");
            engineSeconds += round % 2 == 0 ? first : second;
            ffmpegSeconds += round % 2 == 0 ? second : first;
        }
    }
    QFile::remove(output);
    state.counters["engine_fps"] = kRounds * kFrames / engineSeconds;
    state.counters["ffmpeg_fps"] = kRounds * kFrames / ffmpegSeconds;
    state.counters["ratio"] = ffmpegSeconds > 0 ? engineSeconds / ffmpegSeconds : 0;
    state.SetLabel(VideoEngine::kEncoderPreset);
}
BENCHMARK(BM_EngineAgainstFfmpeg1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
