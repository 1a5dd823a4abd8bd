// The viewfinder's look path with the face guide on against the same path
// with it off, in the same run: a synthetic camera delivers 1280 × 720 frames
// with a face at 30 frames a second, the viewfinder renders them with a look
// on, and the figure is how many frames it paints in each phase. Phases
// alternate (off, on, off, on …) so that a change in the machine's load
// weighs on both alike. The face guide searches on its own lowest-priority
// thread with the real face cascade; it should cost the picture next to
// nothing ("ratio" at least 0.9).
//
//   bench_face_guide [--phase_seconds=N] [benchmark flags]
#include "camera/stream/frame_stream.h"
#include "camera_ui/faces/cascade_face_detector.h"
#include "camera_ui/faces/face_guide.h"
#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "support/media/test_picture.h"

#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const cv::Size kFrameSize(1280, 720);
constexpr double kRate = 30;
int phaseSeconds = 4;

// A second of frames: the test picture with its face, shifted a little from
// frame to frame as a person's head moves.
const std::vector<cv::Mat>& frames() {
    static const std::vector<cv::Mat> made = [] {
        const cv::Mat picture = LooksTest::testPicture(kFrameSize, true);
        std::vector<cv::Mat> list;
        for (int i = 0; i < static_cast<int>(kRate); ++i) {
            const double shift = 12 * std::sin(i * 2 * M_PI / kRate);
            const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, shift, 0, 1, shift / 2);
            cv::Mat moved;
            cv::warpAffine(picture, moved, move, picture.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            list.push_back(moved);
        }
        return list;
    }();
    return made;
}

// Delivers frames on its own thread at a steady 30 a second, as the camera does.
class SyntheticCameraThread {
public:
    explicit SyntheticCameraThread(FrameStream& stream) : thread_([this, &stream] { run(stream); }) {}
    ~SyntheticCameraThread() {
        stop_ = true;
        thread_.join();
    }
    long delivered() const { return delivered_; }

private:
    void run(FrameStream& stream) {
        const auto start = std::chrono::steady_clock::now();
        for (long index = 0; !stop_; ++index) {
            const auto due = start + std::chrono::microseconds(std::llround(index * 1e6 / kRate));
            std::this_thread::sleep_until(due);
            stream.publish(CameraFrame{frames()[static_cast<std::size_t>(index) % frames().size()], due});
            ++delivered_;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<long> delivered_{0};
    std::thread thread_;
};

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void BM_LookPathWithAndWithoutFaceGuide(benchmark::State& state) {
    frames();
    FrameStream stream;
    QWidget host;
    host.resize(960, 540);
    auto* view = new Viewfinder(&stream, &host);
    view->setGeometry(host.rect());
    PreviewLook look;
    look.filterID = QStringLiteral("mono");
    view->apply(look);
    auto* guide =
        new FaceGuide(FaceGuide::Options{.frames = &stream, .detector = std::make_shared<CascadeFaceDetector>()}, &host);
    guide->setGeometry(host.rect());
    guide->setMirrored(true);
    guide->hide();
    host.show();

    long painted = 0;
    long searched = 0;
    QObject::connect(view, &Viewfinder::pictureChanged, [&] { ++painted; });
    QObject::connect(guide, &FaceGuide::facesChanged, [&] { ++searched; });
    int withFaces = 0;
    QObject::connect(guide, &FaceGuide::facesChanged, [&] { withFaces += guide->faces().empty() ? 0 : 1; });

    const auto phase = [&](bool guideOn) {
        guide->setVisible(guideOn);
        const long before = painted;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(phaseSeconds), &loop, &QEventLoop::quit);
        loop.exec();
        return painted - before;
    };

    double offFrames = 0;
    double onFrames = 0;
    double seconds = 0;
    for (auto _ : state) {
        SyntheticCameraThread camera(stream);
        phase(false);  // warm-up: the first renders and the cascade's loading
        guide->show();
        phase(true);
        for (int round = 0; round < 2; ++round) {
            offFrames += static_cast<double>(phase(false));
            onFrames += static_cast<double>(phase(true));
            seconds += phaseSeconds;
        }
        benchmark::DoNotOptimize(camera.delivered());
    }
    guide->hide();

    const double ratio = offFrames > 0 ? onFrames / offFrames : 0;
    state.counters["off_fps"] = offFrames / seconds;
    state.counters["on_fps"] = onFrames / seconds;
    state.counters["ratio"] = ratio;
    state.counters["searches"] = static_cast<double>(searched);
    state.counters["with_faces"] = withFaces;
    state.SetLabel("load " + loadAverage());
    std::cout << "face guide: on " << onFrames / seconds << " fps, off " << offFrames / seconds << " fps, ratio " << ratio
              << (ratio >= 0.9 ? " (meets 0.9)" : " (BELOW 0.9)") << "; " << searched << " searches, " << withFaces
              << " with a face; load average " << loadAverage() << '\n';
}
BENCHMARK(BM_LookPathWithAndWithoutFaceGuide)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--phase_seconds=", 0) == 0)
            phaseSeconds = std::max(1, std::atoi(argument.c_str() + std::strlen("--phase_seconds=")));
        else
            arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    QApplication application(count, arguments.data());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
