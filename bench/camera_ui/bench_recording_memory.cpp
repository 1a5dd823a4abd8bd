// Memory of camera recordings in the camera tab as the application runs it:
// ten 15-second 1080p30 recordings with sound, each started and stopped
// through the shutter's coordinator while the tab shows the live test camera.
//
// Idle is the tab with its camera running and nothing recording, after the
// libraries the application opens five seconds after launch (FFmpeg and
// libheif) are open, since that is what a running application holds before
// its first recording; the figure before they open is printed too. Reports
// the peak during each recording and the memory after it, and exits with 1
// when memory grows more than 10 % over the recordings or a peak passes
// 1.5 × idle. The engine alone, without the tab, is measured by
// bench_movie_memory.
//
// Needs an X server (run under xvfb-run -s "-screen 0 1920x1080x24"). Pin it
// from outside (taskset -c 0,1).
//
//   bench_recording_memory [--recordings=N] [--seconds=N]
#include "camera_tab_harness.h"

#include "camera/capture_coordinator.h"
#include "camera/devices/test_microphone.h"
#include "imaging/codecs/heif_functions.h"
#include "media/movies/ffmpeg_functions.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

namespace {

const char* const kCamera =
    "videotestsrc is-live=true pattern=ball ! capsfilter caps=\"video/x-raw,width=1920,height=1080,framerate=30/1\"";
const char* const kMicrophone = "audiotestsrc is-live=true wave=sine freq=440";

double residentNow() { return residentMiBOf("self"); }

// Runs the event loop until `done` or `seconds` pass, folding the resident
// memory into `peak` every 100 ms. Returns whether `done` came.
bool runSampling(double seconds, double& peak, const std::function<bool()>& done = {}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < static_cast<qint64>(seconds * 1000)) {
        runEventLoopFor(0.1);
        peak = std::max(peak, residentNow());
        if (done && done()) return true;
    }
    return !done;
}

}  // namespace

int main(int argc, char** argv) {
    int recordings = 10;
    int seconds = 15;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--recordings=", 0) == 0) recordings = std::max(1, std::atoi(argument.c_str() + 13));
        if (argument.rfind("--seconds=", 0) == 0) seconds = std::max(1, std::atoi(argument.c_str() + 10));
    }
    QTemporaryDir home;  // the movies go there too
    if (!prepareTabEnvironment(home, kCamera, "bench_recording_memory")) return 2;
    if (qEnvironmentVariableIsEmpty(TestMicrophone::kEnvironmentVariable))
        qputenv(TestMicrophone::kEnvironmentVariable, kMicrophone);
    QApplication application(argc, argv);

    CameraTabHarness tab;
    if (!tab.showAndWaitForPicture()) {
        std::cerr << "the camera tab showed no picture\n";
        return 2;
    }
    runEventLoopFor(3);
    const double beforeLibraries = residentNow();
    Ffmpeg::functions();
    Heif::functions();
    tab.state().setMode(CaptureMode::video);
    runEventLoopFor(3);
    const double idle = residentNow();
    std::printf("camera tab shown, 1920x1080 at 30 frames/s: %.1f MiB resident, %.1f MiB once FFmpeg and libheif are open (idle)\n",
                beforeLibraries, idle);

    CaptureCoordinator& coordinator = tab.coordinator();
    double highest = idle;
    double afterFirst = 0;
    double afterLast = 0;
    for (int recording = 1; recording <= recordings; ++recording) {
        double peak = residentNow();
        coordinator.trigger();
        if (!runSampling(5, peak, [&] { return coordinator.isRecording(); })) {
            const auto& feedback = coordinator.feedback();
            std::cerr << "recording " << recording << " did not start"
                      << (feedback ? ": " + feedback->text.toStdString() : std::string()) << "\n";
            return 2;
        }
        runSampling(seconds, peak);
        const double whileRecording = peak;
        coordinator.trigger();
        if (!runSampling(60, peak, [&] { return !coordinator.isRecording() && !coordinator.isBusy(); })) {
            std::cerr << "recording " << recording << " did not finish within a minute\n";
            return 2;
        }
        if (const auto& feedback = coordinator.feedback(); feedback && feedback->isError) {
            std::cerr << "recording " << recording << ": " << feedback->text.toStdString() << "\n";
            return 2;
        }
        runSampling(1, peak);
        const double after = residentNow();
        if (recording == 1) afterFirst = after;
        afterLast = after;
        highest = std::max(highest, peak);
        std::printf("recording %2d: peak %.1f MiB while recording (%.2f × idle), %.1f MiB with the stop, %.1f MiB after\n",
                    recording, whileRecording, whileRecording / idle, peak, after);
        std::fflush(stdout);
    }

    const double growth = afterLast / afterFirst;
    const double peakRatio = highest / idle;
    std::printf("idle %.1f MiB, highest peak %.1f MiB (%.2f × idle), after the first %.1f MiB, after the last %.1f MiB (%+.1f %%)\n",
                idle, highest, peakRatio, afterFirst, afterLast, 100.0 * (growth - 1.0));
    const bool met = growth <= 1.10 && peakRatio < 1.5;
    std::printf("%s\n", met ? "within both limits" : "OUTSIDE the limits (growth ≤ 10 %, peak < 1.5 × idle)");
    return met ? 0 : 1;
}
