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
// Where the memory goes is broken down at the idle moment and at the peak:
// library code and other file pages, pictures of the frame pool (in use and
// kept), the C library's heaps, and the rest of the anonymous memory (the
// encoder's planes, the camera's buffers, thread stacks).
//
// Pinned to two CPUs like the movie benchmark (ORLUNE_BENCH_ALL_CPUS=1 keeps
// every CPU). ORLUNE_BENCH_RECORDINGS and ORLUNE_BENCH_SECONDS shorten a run.
#include "../../support/throwaway_home.h"
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/devices/test_microphone.h"
#include "camera/engines/video_engine.h"
#include "camera/stream/audio_sample_slot.h"
#include "camera/stream/capture_core.h"
#include "camera/stream/latest_frame_slot.h"
#include "media/memory/frame_buffer_pool.h"
#include "two_cpus.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <malloc.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

// A field of /proc/self/smaps_rollup, in megabytes.
double rollupMegabytes(const QByteArray& field) {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Resident memory, split by who holds it.
struct Breakdown {
    double resident = 0;
    double files = 0;  // pages of mapped files: the code of the libraries
    double frames = 0;  // picture buffers of the pool (4:2:0 pictures waiting for the encoder), every page touched
    std::size_t buffersInUse = 0, buffersKept = 0;
    double heaps = 0;  // the C library's heaps (every thread's arena), as far as they reach
    double otherAnonymous = 0;  // encoder planes, GStreamer's buffers, pictures, stacks

    static Breakdown now() {
        Breakdown b;
        b.resident = residentMegabytes();
        const double anonymous = rollupMegabytes("Anonymous");
        b.files = rollupMegabytes("Rss") - anonymous;
        const FrameBufferPool& pool = FrameBufferPool::instance();
        b.buffersInUse = pool.buffersInUse();
        b.buffersKept = pool.buffersKept();
        b.frames = double(pool.bytesHeld()) / (1024.0 * 1024.0);
        b.heaps = double(mallinfo2().arena) / (1024.0 * 1024.0);
        b.otherAnonymous = anonymous - b.frames - b.heaps;
        return b;
    }
    void print(const char* moment) const {
        std::printf("%s: %.1f MB resident = %.1f MB library code and other files + %.1f MB pictures of the frame pool "
                    "(%zu in use, %zu kept) + at most %.1f MB C library heaps + %.1f MB other anonymous memory "
                    "(encoder, camera buffers, stacks)\n",
                    moment, resident, files, frames, buffersInUse, buffersKept, heaps, otherAnonymous);
    }
};

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    av_log_set_level(AV_LOG_ERROR);
    const ThrowawayHome home;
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
    const Breakdown idleBreakdown = Breakdown::now();
    const double idle = idleBreakdown.resident;
    std::printf("camera running, sound %s: %.1f MB resident\n", core.hasAudio() ? "on" : "off", idle);

    CaptureContext context;
    context.dimensions = QSizeF(1920, 1080);
    context.frameRate = 30;
    double peak = idle;
    Breakdown peakBreakdown = idleBreakdown;
    const auto sample = [&] {
        const double now = residentMegabytes();
        if (now <= peak) return;
        peak = now;
        peakBreakdown = Breakdown::now();
    };
    double afterFirst = 0;
    double afterLast = 0;
    for (int recording = 1; recording <= recordings; ++recording) {
        engine = std::make_unique<VideoEngine>(CaptureMode::video, MovieSettings{.soundExpected = core.hasAudio()});
        if (auto begun = engine->begin(context); !begun) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(begun.error().errorDescription()));
            return 2;
        }
        runFor(qint64(seconds) * 1000, sample);
        const std::int64_t accepted = engine->sourceFrameCount();
        const std::int64_t dropped = engine->framesDropped();
        auto finished = engine->finish();
        while (!finished.isFinished()) runFor(20, sample);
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
    idleBreakdown.print("idle");
    peakBreakdown.print("peak");
    std::printf("idle %.1f MB, peak %.1f MB (%.2f × idle), after the first %.1f MB, after the last %.1f MB (%+.1f %%)\n",
                idle, peak, peakRatio, afterFirst, afterLast, 100.0 * (growth - 1.0));
    const bool met = growth <= 1.10 && peakRatio < 1.5;
    std::printf("%s\n", met ? "within both limits" : "OUTSIDE the limits (growth ≤ 10 %, peak < 1.5 × idle)");
    return met ? 0 : 1;
}
