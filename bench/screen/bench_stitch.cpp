// The scrolling capture's stitching on 20 full-HD frames of a page scrolled
// 300 rows at a time: the work of one sample (hashing, overlap search, the
// growing stitch) and a full join at the end, against cv::vconcat of the same
// 20 slices, the least work that gives the same canvas.
//
// The process pins itself to two CPUs first (ORLUNE_BENCH_ALL_CPUS=1 keeps
// every CPU).
#include "../camera/movie/two_cpus.h"
#include "screen/scroll_stitcher.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include <opencv2/core.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 20;
constexpr int kStep = 300;

// A page whose every row differs: noise plus a gradient that follows the row.
const QImage& page() {
    static const QImage image = [] {
        QImage made(kWidth, kHeight + (kFrames - 1) * kStep, QImage::Format_ARGB32);
        std::mt19937 random(11);
        for (int y = 0; y < made.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t noise = random();
                line[x] = qRgb(static_cast<int>((noise & 63) + y % 192), static_cast<int>((noise >> 8 & 63) + y * 7 % 192),
                               static_cast<int>((noise >> 16 & 63) + x % 192));
            }
        }
        return made;
    }();
    return image;
}

// The frames as the X11 grabber gives them (ARGB32).
const std::vector<QImage>& frames() {
    static const std::vector<QImage> all = [] {
        std::vector<QImage> made;
        for (int i = 0; i < kFrames; ++i) made.push_back(page().copy(0, i * kStep, kWidth, kHeight));
        return made;
    }();
    return all;
}

// The kept pieces, in the stitch's pixel format.
const QList<QImage>& pieces() {
    static const QList<QImage> kept = [] {
        ScrollStitcher stitcher;
        for (const QImage& frame : frames()) stitcher.add(frame);
        return stitcher.pieces();
    }();
    return kept;
}

cv::Mat matOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

// The canvas straight from the kept pieces: the top 300 rows of each but the
// last, then the last whole.
cv::Mat vconcatReference() {
    std::vector<cv::Mat> slices;
    for (int i = 0; i < kFrames; ++i) {
        const cv::Mat piece = matOf(pieces()[i]);
        slices.push_back(i + 1 < kFrames ? piece(cv::Rect(0, 0, kWidth, kStep)) : piece);
    }
    cv::Mat canvas;
    cv::vconcat(slices, canvas);
    return canvas;
}

bool sameAsReference(const QImage& stitched) {
    const cv::Mat reference = vconcatReference();
    if (stitched.width() != reference.cols || stitched.height() != reference.rows) return false;
    for (int y = 0; y < reference.rows; ++y) {
        if (std::memcmp(stitched.constScanLine(y), reference.ptr(y), static_cast<size_t>(kWidth) * 4) != 0) return false;
    }
    return true;
}

// One sample's work on the worker, for the 20th frame (the others unmeasured).
void BM_SampleWork20th(benchmark::State& state) {
    std::optional<QImage> last;
    for (auto _ : state) {
        state.PauseTiming();
        ScrollStitcher stitcher;
        for (int i = 0; i + 1 < kFrames; ++i) stitcher.add(frames()[static_cast<size_t>(i)]);
        state.ResumeTiming();
        const auto outcome = stitcher.add(frames().back());
        benchmark::DoNotOptimize(outcome.stitched);
        state.PauseTiming();
        if (!outcome.kept) state.SkipWithError("the 20th frame was not kept");
        last = outcome.stitched;
        state.ResumeTiming();
    }
    if (!last || !sameAsReference(*last)) state.SkipWithError("the stitch differs from the reference");
}
BENCHMARK(BM_SampleWork20th)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Every sample's work, first to 20th, as the loop does it.
void BM_SampleWorkAll20(benchmark::State& state) {
    for (auto _ : state) {
        ScrollStitcher stitcher;
        for (const QImage& frame : frames()) benchmark::DoNotOptimize(stitcher.add(frame));
    }
    state.counters["s_per_sample"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SampleWorkAll20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_JoinAtTheEnd(benchmark::State& state) {
    std::optional<QImage> joined;
    for (auto _ : state) {
        joined = ScrollStitcher::join(pieces());
        benchmark::DoNotOptimize(joined);
    }
    if (!joined || !sameAsReference(*joined)) state.SkipWithError("the join differs from the reference");
}
BENCHMARK(BM_JoinAtTheEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_VconcatReference(benchmark::State& state) {
    for (auto _ : state) {
        cv::Mat canvas = vconcatReference();
        benchmark::DoNotOptimize(canvas.data);
    }
}
BENCHMARK(BM_VconcatReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    pinToTwoCpus();
    QCoreApplication application(argc, argv);
    page();
    frames();
    pieces();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
