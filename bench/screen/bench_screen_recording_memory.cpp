// Resident memory over a run of screen recordings, each finished movie then
// shown as the application shows a new capture (its thumbnail asked of a
// cache made as the application makes it). Prints the resident size before
// the first recording and after each, with its anonymous part, and how far the
// last lies above the first: a recorder or cache that keeps something of every
// recording shows as steady growth. Also what the recordings left of anonymous
// memory beyond the thumbnails: what the first recording sets up once (the
// GStreamer registry, the encoder's tables, relocated libraries), and anything
// a recorder kept, such as pictures, on top.
//
// Run under Xvfb: xvfb-run -a -s "-screen 0 1920x1080x24" bench_screen_recording_memory [count [seconds]]
// (default 20 recordings of 15 s).
#include "gallery_ui/capture_shelf_view.h"
#include "library/thumbnail_cache.h"
#include "platform/session/screen_capture_loader.h"
#include "screen/screen_recorder.h"
#include "screen/screen_stream_loader.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Targets: the last recording's resident size within this of the first's, and
// each recording after the first leaving less than this of anonymous memory
// beyond its thumbnail, on average (a 4:2:0 picture of 1920 × 1080 is 3 MB).
constexpr double kMostGrowthMiB = 40;
constexpr double kMostLeftPerRecordingMiB = 2;

// A field of /proc/self/status in MiB: VmRSS (all resident memory) or
// RssAnon (the part that is no file: pictures, heaps, stacks).
double statusMiB(const std::string& field) {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(field, 0) == 0 && line.size() > field.size() && line[field.size()] == ':')
            return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    }
    return 0;
}

double residentMiB() { return statusMiB("VmRSS"); }
double anonymousMiB() { return statusMiB("RssAnon"); }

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
    const std::unique_ptr<ScreenCaptureService> capture = loadScreenCapture();
    ScreenRecorder recorder(*capture, loadScreenStreamSource(SessionFacts::current()));
    recorder.recordingDirectory = folder.path();
    recorder.setIncludesAudio(false);

    const double idleAnonymous = anonymousMiB();
    std::printf("before the first: resident %.1f MiB, anonymous %.1f MiB\n", residentMiB(), idleAnonymous);
    double first = 0;
    double leftByFirst = 0;
    double left = 0;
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
        const double anonymous = anonymousMiB();
        const double thumbnailMiB = double(thumbnails.costBytes()) / (1024 * 1024);
        left = anonymous - idleAnonymous - thumbnailMiB;
        if (index == 1) {
            first = resident;
            leftByFirst = left;
        }
        std::printf("recording %2d: resident %.1f MiB, anonymous %.1f MiB, thumbnails %.1f MiB\n", index, resident,
                    anonymous, thumbnailMiB);
        std::fflush(stdout);
    }
    const double growth = residentMiB() - first;
    const double leftPerRecording = count > 1 ? (left - leftByFirst) / (count - 1) : 0;
    std::printf("after %d recordings: %.1f MiB above the first (target %.0f); recordings left %.1f MiB of anonymous "
                "memory (above the level before the first, less the thumbnails), %.1f MiB by the first, then %.2f "
                "MiB a recording (target below %.0f)\n",
                count, growth, kMostGrowthMiB, left, leftByFirst, leftPerRecording, kMostLeftPerRecordingMiB);
    return growth <= kMostGrowthMiB && leftPerRecording < kMostLeftPerRecordingMiB ? 0 : 1;
}
