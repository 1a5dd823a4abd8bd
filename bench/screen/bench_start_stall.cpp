// How long the main thread stands still while a screen recording starts on a
// desktop crowded with windows. A second process maps the windows (200 by
// default), each titled and classed as an application's would be; then, in
// a fresh recorder each run, the application's own steps are timed: the
// listing the screen tab makes when it opens or the application becomes
// active, and a start from idle until the recording runs. The figure is the
// longest gap between two turns of the main loop over each step: for the
// first run, which loads GStreamer and the encoder, and the median and worst
// of the others. Needs an X server without a window manager (Xvfb); the
// recordings are silent and go to a throw-away folder.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/screen/bench_start_stall [--windows=N] [--runs=N]
#include "platform/session/screen_capture_loader.h"
#include "screen/screen_recorder.h"
#include "screen/screen_stream_loader.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int argument(int argc, char** argv, const char* name, int fallback) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return std::atoi(argv[i] + length + 1);
    }
    return fallback;
}

// The second process: maps `count` titled windows and keeps them until its
// input closes.
int mapWindows(int count) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(20 + (i % 40) * 30),
                          int16_t(20 + (i / 40) * 120), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const QByteArray title = QByteArray("Test window ") + QByteArray::number(i);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.constData());
        static const char kClass[] = "testwindow\0TestWindow";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof kClass, kClass);
        xcb_map_window(c, window);
    }
    xcb_flush(c);
    // Round trip: every window is mapped before the parent is told.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("mapped\n");
    std::fflush(stdout);
    char buffer[16];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}

// Runs the main loop until `done`, and gives the longest time it went
// without turning, from the call of `begin` on.
double longestStall(const std::function<void()>& begin, const std::function<bool()>& done) {
    Clock::time_point last = Clock::now();
    Clock::duration longest{0};
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    last = Clock::now();
    begin();
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    longest = std::max(longest, Clock::now() - last);
    return std::chrono::duration<double, std::milli>(longest).count();
}

void waitUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures {
    std::vector<double> listing;
    std::vector<double> start;
};

// The first run pays for loading GStreamer and the encoder: it is given on its own.
void report(const char* step, std::vector<double> stalls) {
    const double first = stalls.front();
    stalls.erase(stalls.begin());
    std::sort(stalls.begin(), stalls.end());
    if (stalls.empty()) {
        std::printf("%-30s first %7.1f ms\n", step, first);
        return;
    }
    std::printf("%-30s first %7.1f ms   then median %7.1f ms, worst %7.1f ms (%zu runs)\n", step, first,
                stalls[stalls.size() / 2], stalls.back(), stalls.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--map-windows") == 0) return mapWindows(argument(argc, argv, "--windows", 200));

    QGuiApplication app(argc, argv);
    const int windows = argument(argc, argv, "--windows", 200);
    const int runs = std::max(1, argument(argc, argv, "--runs", 7));

    QProcess mapper;
    mapper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--map-windows"), QStringLiteral("--windows=%1").arg(windows)});
    if (!mapper.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the windows were not mapped\n");
        return 1;
    }
    QTemporaryDir folder;
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        const std::unique_ptr<ScreenCaptureService> capture = loadScreenCapture();
        ScreenRecorder recorder(*capture, loadScreenStreamSource(SessionFacts::current()));
        recorder.recordingDirectory = folder.path();
        recorder.setIncludesAudio(false);
        recorder.setShowsCursor(false);

        // The listing the tab asks for when it opens and on every activation.
        QFuture<void> listed;
        figures.listing.push_back(longestStall([&] { listed = recorder.refreshDisplays(); },
                                               [&] { return listed.isFinished(); }));

        // A start from idle, as the record button makes it, until the recording runs.
        QFuture<std::expected<void, ScreenRecorderError>> started;
        figures.start.push_back(
            longestStall([&] { started = recorder.start(); }, [&] { return started.isFinished(); }));
        if (!started.result() || !recorder.isRecording()) {
            std::fprintf(stderr, "start failed: %s\n",
                         started.result() ? "not recording" : qPrintable(started.result().error().errorDescription()));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto stopped = recorder.stop();
        waitUntil([&] { return stopped.isFinished(); });
        std::printf("run %d: listing %.1f ms, start %.1f ms\n", run + 1, figures.listing.back(), figures.start.back());
    }
    std::printf("\nLongest main-thread stall with %d windows open:\n", windows);
    report("listing displays and windows", figures.listing);
    report("starting a recording", figures.start);

    mapper.closeWriteChannel();
    mapper.waitForFinished(10000);
    return 0;
}
