// Slow motion from a live camera: four seconds of frames handed to the
// slo-mo engine at the camera's pace (30 a second), as the coordinator does,
// then the stop. Prints, for each camera size, the frames the engine kept and
// dropped, the pictures and length of the movie (read back with ffprobe),
// and how long the movie took to finish after the stop.
//
// Pins itself to two CPUs (ORLUNE_BENCH_ALL_CPUS=1 keeps every CPU); to see
// it under load, start busy loops pinned to the same two CPUs beside it:
//   taskset -c 0,1 sh -c 'while :; do :; done' &   (twice)
//   taskset -c 0,1 build/bench/camera/movie/bench_slo_mo
#include "camera/engines/slo_mo_engine.h"
#include "core/capture_file_naming.h"
#include "support/media/movie_probe.h"
#include "two_cpus.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCameraRate = 30;
constexpr int kSeconds = 4;

cv::Mat canvasFor(cv::Size size) {
    cv::Mat noise(size.height + 160, size.width + 320, CV_8UC4);
    cv::RNG rng(42);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 3);
    for (int i = 0; i < 40; ++i)
        cv::circle(noise, cv::Point(rng.uniform(0, noise.cols), rng.uniform(0, noise.rows)), rng.uniform(20, 160),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256), 255), cv::FILLED);
    return noise;
}

void recordSloMo(cv::Size size) {
    const cv::Mat canvas = canvasFor(size);
    CaptureContext context;
    context.dimensions = QSizeF(size.width, size.height);
    context.frameRate = kCameraRate;
    SloMoEngine engine(SloMoSettings{}, MovieSettings{.soundExpected = false});
    if (!engine.begin(context)) {
        std::printf("%dx%d: the engine did not begin\n", size.width, size.height);
        return;
    }
    const Clock::time_point start = Clock::now();
    const int frames = kCameraRate * kSeconds;
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point due = start + std::chrono::microseconds(i * 1'000'000LL / kCameraRate);
        std::this_thread::sleep_until(due);
        // A camera hands over a fresh buffer each time.
        cv::Mat frame = canvas(cv::Rect((i * 3) % 320, (i * 2) % 160, size.width, size.height)).clone();
        engine.receive(CameraFrame{std::move(frame), due});
    }
    const Clock::time_point stopped = Clock::now();
    auto future = engine.finish();
    future.waitForFinished();
    const double finishing = std::chrono::duration<double>(Clock::now() - stopped).count();
    const auto result = future.result();
    if (!result) {
        std::printf("%dx%d: no movie: %s\n", size.width, size.height,
                    qUtf8Printable(result.error().errorDescription()));
        return;
    }
    const auto probe = MovieProbe::read(result->url);
    const long long kept = engine.sourceFrameCount() - engine.framesDropped();
    std::printf("%dx%d: %lld camera frames, %lld kept, %lld dropped; movie %d pictures, %.1f s (full: %lld pictures, "
                "%.1f s); finished %.1f s after the stop\n",
                size.width, size.height, static_cast<long long>(engine.sourceFrameCount()), kept,
                static_cast<long long>(engine.framesDropped()), probe ? probe->videoPackets : -1,
                probe ? probe->videoSeconds : -1.0,
                static_cast<long long>(engine.sourceFrameCount() * engine.factor() - (engine.factor() - 1)),
                double(engine.sourceFrameCount() * engine.factor() - (engine.factor() - 1)) / 30.0, finishing);
    if (!engine.disclosure().isEmpty()) std::printf("  told: %s\n", qUtf8Printable(engine.disclosure()));
    QFile::remove(result->url);
}

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    av_log_set_level(AV_LOG_ERROR);
    // Movies land in a throw-away home, never in the user's Pictures.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication application(argc, argv);
    QDir().mkpath(CaptureFileNaming::outputDirectory());
    for (const cv::Size size : {cv::Size(1280, 720), cv::Size(1920, 1080)}) recordSloMo(size);
    return 0;
}
