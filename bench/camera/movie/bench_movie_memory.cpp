// Memory of camera recordings: ten 15-second 1080p recordings from the live
// test camera (30 frames per second) with the test microphone, through the
// capture core, the frame and sound slots and the movie engine, as the
// coordinator drives them.
//
// Reports the resident memory with the camera running before any recording
// (idle), the peak during the first recording, and the memory after the
// first and after the tenth, with the frames each recording dropped. Exits
// with 1 when memory grows more than 10 % over the ten recordings or the peak
// passes 1.5 × idle.
//
// Pinned to two CPUs like the movie benchmark (ORLUNE_BENCH_ALL_CPUS=1 keeps
// every CPU). ORLUNE_BENCH_RECORDINGS and ORLUNE_BENCH_SECONDS shorten a run.
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/devices/test_microphone.h"
#include "camera/engines/video_engine.h"
#include "two_cpus.h"
#include "camera/stream/audio_sample_slot.h"
#include "camera/stream/capture_core.h"
#include "camera/stream/latest_frame_slot.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr char kCamera[] =
    "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=1920,height=1080,framerate=30/1";
constexpr char kMicrophone[] = "audiotestsrc is-live=true wave=sine freq=440";

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop for `milliseconds`, calling `sample` every 100 ms.
void runFor(qint64 milliseconds, const std::function<void()>& sample = {}) {
    QElapsedTimer timer;
    timer.start();
    qint64 nextSample = 0;
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
        if (sample && timer.elapsed() >= nextSample) {
            sample();
            nextSample += 100;
        }
    }
}

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv(TestCamera::kEnvironmentVariable, kCamera);
    if (qEnvironmentVariableIsEmpty(TestMicrophone::kEnvironmentVariable))
        qputenv(TestMicrophone::kEnvironmentVariable, kMicrophone);
    QCoreApplication application(argc, argv);
    const int recordings = setting("ORLUNE_BENCH_RECORDINGS", 10);
    const int seconds = setting("ORLUNE_BENCH_SECONDS", 15);

    CaptureCore::Dependencies dependencies;
    dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
    CaptureCore core(std::move(dependencies));
    std::unique_ptr<VideoEngine> engine;
    LatestFrameSlot frames;
    AudioSampleSlot sound(200);
    QObject::connect(&frames, &LatestFrameSlot::frameReady, [&engine](const CameraFrame& frame) {
        if (engine) engine->receive(frame);
    });
    QObject::connect(&sound, &AudioSampleSlot::bufferReady, [&engine](const AudioSampleBuffer& buffer) {
        if (engine) engine->receive(buffer);
    });
    frames.follow(core.frames());
    sound.follow(core.audioSamples());

    core.start();
    runFor(3000);
    if (!core.status().isRunning()) {
        std::fprintf(stderr, "The test camera did not start.\n");
        return 2;
    }
    const double idle = residentMegabytes();
    std::printf("camera running, sound %s: %.1f MB resident\n", core.hasAudio() ? "on" : "off", idle);

    CaptureContext context;
    context.dimensions = QSizeF(1920, 1080);
    context.frameRate = 30;
    double peak = idle;
    double afterFirst = 0;
    double afterLast = 0;
    for (int recording = 1; recording <= recordings; ++recording) {
        engine = std::make_unique<VideoEngine>();
        engine->setSoundExpected(core.hasAudio());
        if (auto begun = engine->begin(context); !begun) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(begun.error().errorDescription()));
            return 2;
        }
        runFor(qint64(seconds) * 1000, [&peak] { peak = std::max(peak, residentMegabytes()); });
        const std::int64_t accepted = engine->sourceFrameCount();
        const std::int64_t dropped = engine->framesDropped();
        auto finished = engine->finish();
        while (!finished.isFinished()) runFor(20, [&peak] { peak = std::max(peak, residentMegabytes()); });
        if (!finished.result()) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(finished.result().error().errorDescription()));
            return 2;
        }
        QFile::remove(finished.result()->url);
        engine.reset();
        runFor(1000);
        const double now = residentMegabytes();
        if (recording == 1) afterFirst = now;
        afterLast = now;
        std::printf("recording %2d: %lld frames, %lld dropped (%.1f %%), %.1f MB resident after\n", recording,
                    static_cast<long long>(accepted), static_cast<long long>(dropped),
                    accepted > 0 ? 100.0 * double(dropped) / double(accepted) : 0.0, now);
    }
    core.stop();

    const double growth = afterLast / afterFirst;
    const double peakRatio = peak / idle;
    std::printf("idle %.1f MB, peak %.1f MB (%.2f × idle), after the first %.1f MB, after the last %.1f MB (%+.1f %%)\n",
                idle, peak, peakRatio, afterFirst, afterLast, 100.0 * (growth - 1.0));
    const bool met = growth <= 1.10 && peakRatio < 1.5;
    std::printf("%s\n", met ? "within both limits" : "OUTSIDE the limits (growth ≤ 10 %, peak < 1.5 × idle)");
    return met ? 0 : 1;
}
