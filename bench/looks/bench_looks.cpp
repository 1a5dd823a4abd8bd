// Every look and the whole render pipeline at 1280 × 720, 1920 × 1080 and
// 3840 × 2160, on two threads, against a copy of the frame on the same two
// threads as the floor.
// Pin it to two cores (taskset -c 6,7) and compare figures of one run.
// Besides the time, each look reports its cost in frame copies of the same
// size ("copies", from the same run), its fastest call in milliseconds
// ("fastest") and that against the fastest copy ("fastestCopies"), figures
// less disturbed by other work on the machine, its cost against its own at
// 1920 × 1080 ("vs1080p": 4 would grow with the pixels), and the minor page faults of
// one call after the first ("faults"), counted by getrusage over the whole process: a
// look that asks the system for fresh memory on every frame shows here.
//
//   bench_looks [--portable | --kernel=portable|avx2|avx512vbmi] [benchmark flags]
// --portable runs the fused colour stages on the portable kernel, as on a
// processor without AVX2 or AVX-512 (so does ORLUNE_PORTABLE_LOOKS=1; OpenCV's own
// kernels follow OPENCV_CPU_DISABLE); --kernel= picks any variant this
// processor can run (the context line names the one used).
#include "imaging/fixed_point_kernel.h"
#include "looks/look_recipes.h"
#include "looks/render_pipeline.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<cv::Size> kSizes{{1280, 720}, {1920, 1080}, {3840, 2160}};

const cv::Mat& frame(int height) {
    static std::map<int, cv::Mat> pictures;
    auto it = pictures.find(height);
    if (it == pictures.end()) {
        for (const cv::Size& size : kSizes) {
            if (size.height == height) it = pictures.emplace(height, LooksTest::testPicture(size, true)).first;
        }
    }
    return it->second;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The copy of a frame, per frame height, from this run: seconds per call of
// every repetition, and the fastest single call of any. Repetitions of one
// benchmark run one after another, so all of the copy's are in before the
// first look's; the looks are counted against their median, not against
// whichever repetition happened to run last.
struct CopyFigures {
    std::vector<double> perCall;
    double fastest = 1e9;

    double medianPerCall() const {
        std::vector<double> sorted = perCall;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

std::map<int, CopyFigures>& copyFigures() {
    static std::map<int, CopyFigures> figures;
    return figures;
}

// Each look's seconds per call at 1920 × 1080 in this run, by name: how its
// cost grows with the frame ("vs1080p") is taken against it.
std::map<std::string, double>& fullHdFigures() {
    static std::map<std::string, double> figures;
    return figures;
}

void registerLook(const std::string& name, std::function<cv::Mat(const cv::Mat&)> look) {
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), [name, look](benchmark::State& state) {
        const int height = static_cast<int>(state.range(0));
        const cv::Mat& picture = frame(height);
        // The first call may fill caches and pools; it is not counted.
        benchmark::DoNotOptimize(look(picture).data);
        const long faultsBefore = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        double fastest = 1e9;
        for (auto _ : state) {
            const auto callStart = std::chrono::steady_clock::now();
            cv::Mat out = look(picture);
            benchmark::DoNotOptimize(out.data);
            fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - callStart).count());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double perCall = seconds / static_cast<double>(state.iterations());
        state.counters["faults"] = static_cast<double>(minorFaults() - faultsBefore) / static_cast<double>(state.iterations());
        if (name == "copy") {
            CopyFigures& copy = copyFigures()[height];
            copy.perCall.push_back(perCall);
            copy.fastest = std::min(copy.fastest, fastest);
        }
        state.counters["fastest"] = fastest * 1e3;
        if (height == 1080) fullHdFigures()[name] = perCall;
        if (const auto fullHd = fullHdFigures().find(name); fullHd != fullHdFigures().end()) state.counters["vs1080p"] = perCall / fullHd->second;
        const auto copy = copyFigures().find(height);
        if (copy == copyFigures().end()) return;
        state.counters["copies"] = perCall / copy->second.medianPerCall();
        // The fastest call against the fastest copy: on a machine shared with
        // other work, the figure least disturbed by it.
        state.counters["fastestCopies"] = fastest / copy->second.fastest;
    });
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const cv::Size& size : kSizes) bench->Arg(size.height);
}

void registerAll() {
    // The floor: the frame copied into memory kept from call to call (so the
    // copy costs its bandwidth and not the system's fresh pages), in bands on
    // as many threads as the looks run on, as the looks split their work:
    // every look's "copies" counts against this copy.
    auto copies = std::make_shared<std::map<int, cv::Mat>>();
    registerLook("copy", [copies](const cv::Mat& image) {
        cv::Mat& out = (*copies)[image.rows];
        out.create(image.size(), image.type());
        cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
            image.rowRange(rows).copyTo(out.rowRange(rows));
        }, std::max(1.0, image.rows / 16.0));
        return out;
    });
    // The same copy on one thread, to show what the threads give a copy.
    auto oneThreadCopies = std::make_shared<std::map<int, cv::Mat>>();
    registerLook("copy/on one thread", [oneThreadCopies](const cv::Mat& image) {
        cv::Mat& out = (*oneThreadCopies)[image.rows];
        image.copyTo(out);
        return out;
    });
    for (const FilterPreset& filter : FilterPreset::all()) registerLook("filter/" + filter.id.toStdString(), [filter](const cv::Mat& image) { return Looks::render(filter, image); });
    for (const CreativeEffect& effect : CreativeEffect::all()) registerLook("effect/" + effect.id.toStdString(), [effect](const cv::Mat& image) { return Looks::render(effect, image); });
    for (const PhotographicStyle& style : PhotographicStyle::all()) {
        registerLook("style/" + style.id.toStdString(), [style](const cv::Mat& image) { return Looks::render(style, image); });
    }
    CaptureContext typical;
    typical.exposureBias = 0.3;
    typical.styleID = QStringLiteral("vibrant");
    typical.filterID = QStringLiteral("vivid");
    registerLook("pipeline/exposure+style+filter", [typical](const cv::Mat& image) { return Looks::process(image, typical); });

    CaptureContext full = typical;
    full.mirrored = true;
    full.zoom = 1.5;
    full.aspectRatio = 1.0;
    full.nightStrength = 0.6;
    full.effectID = QStringLiteral("comic");
    registerLook("pipeline/everything-but-portrait", [full](const cv::Mat& image) { return Looks::process(image, full); });

    CaptureContext portrait = typical;
    portrait.portraitBlur = 14;
    registerLook("pipeline/portrait-blur", [portrait](const cv::Mat& image) { return Looks::process(image, portrait); });
}

}  // namespace

int main(int argc, char** argv) {
    // Our own flag goes before the benchmark library sees the rest.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--portable") == 0) {
            Imaging::FixedPointKernel::forceVariant(Imaging::FixedPointKernel::Variant::portable);
        } else if (std::strncmp(argv[i], "--kernel=", 9) == 0) {
            for (const auto variant : Imaging::FixedPointKernel::variantsOnThisMachine()) {
                if (std::strcmp(argv[i] + 9, Imaging::FixedPointKernel::nameOf(variant)) == 0) Imaging::FixedPointKernel::forceVariant(variant);
            }
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    cv::setNumThreads(2);
    registerAll();
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::AddCustomContext("colour kernel", Imaging::FixedPointKernel::nameOf(Imaging::FixedPointKernel::variant()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
