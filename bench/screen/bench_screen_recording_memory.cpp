// Resident memory over a run of screen recordings, each finished movie then
// shown as the application shows a new capture (its thumbnail asked of a
// cache made as the application makes it). Prints the resident size after each
// recording and how far the last lies above the first: a recorder or cache
// that keeps something of every recording shows as steady growth.
//
// Run under Xvfb: xvfb-run -a -s "-screen 0 1920x1080x24" bench_screen_recording_memory [count [seconds]]
// (default 20 recordings of 15 s).
#include "gallery_ui/capture_shelf_view.h"
#include "library/thumbnail_cache.h"
#include "screen/screen_recorder.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double residentMiB() {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

template <typename Future>
auto settle(Future future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

void waitSeconds(int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 15;
    QTemporaryDir folder;
    ThumbnailCache thumbnails(nullptr, ThumbnailCache::kDefaultBudgetBytes, 0,
                              ThumbnailCache::loaderWithMovieSide(CaptureShelfView::largestMoviePictureSide()));
    ScreenRecorder recorder;
    recorder.recordingDirectory = folder.path();
    recorder.setIncludesAudio(false);

    double first = 0;
    for (int index = 1; index <= count; ++index) {
        if (const auto started = settle(recorder.start()); !started) {
            std::fprintf(stderr, "start failed: %s\n", qPrintable(started.error().errorDescription()));
            return 1;
        }
        waitSeconds(seconds);
        const auto stopped = settle(recorder.stop());
        if (!stopped) {
            std::fprintf(stderr, "stop failed: %s\n", qPrintable(stopped.error().errorDescription()));
            return 1;
        }
        const QString movie = stopped->movie.url;
        thumbnails.thumbnail(movie, true);
        while (!thumbnails.contains(movie) && !thumbnails.isFailed(movie))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double resident = residentMiB();
        if (index == 1) first = resident;
        std::printf("recording %2d: resident %.1f MiB, thumbnails %.1f MiB\n", index, resident,
                    double(thumbnails.costBytes()) / (1024 * 1024));
        std::fflush(stdout);
    }
    std::printf("after %d recordings: %.1f MiB above the first\n", count, residentMiB() - first);
    return 0;
}
