// The preview's picture of one 1920 × 1080 frame with a look that measures in
// pixels (Comic, with and without the Noir filter), for the 905 × 1029 view the
// camera tab gives it on a 1920 × 1080 screen (bench_preview's window):
// as the viewfinder prepares it (Comic keeps its look at that scale, so it is
// drawn on the picture already scaled to the view), against the whole frame
// rendered at the camera's size and then cut, as it was prepared at first.
// CRT draws stripes finer than the view can hold, so the viewfinder renders
// the part shown at the camera's size, as Comic was before. The two are
// functions of their own (`shownPart`, `wholeFrame`), so that callgrind can
// count the instructions of one and not the other, whatever the machine's
// load (bench/README.md gives the command).
#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/preview_scaler.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "looks/render_pipeline.h"
#include "support/media/test_picture.h"

#include <benchmark/benchmark.h>

namespace {

const PreviewGeometry kView{QSize(905, 1029), 1, 1, false};

const cv::Mat& frame() {
    static const cv::Mat picture = LooksTest::testPicture({1920, 1080}, true);
    return picture;
}

PreviewLook lookOf(const char* filter, const char* effect) {
    PreviewLook look;
    look.filterID = QString::fromLatin1(filter);
    look.effectID = QString::fromLatin1(effect);
    return look;
}

[[gnu::noinline]] QImage shownPart(const PreviewLook& look, PreviewScaler& scaler) {
    static const Viewfinder::Renderer renderer = &Looks::process;
    return Viewfinder::prepare(frame(), look, kView, &renderer, scaler).image;
}

[[gnu::noinline]] cv::Mat wholeFrame(const PreviewLook& look, PreviewScaler& scaler) {
    const cv::Mat rendered = Looks::process(frame(), look.context());
    PreviewPlacement placement = PreviewPlacement::of(frame().size(), kView);
    placement.source = placement.sourceIn(rendered.size(), frame().size());
    return scaler.place(rendered, placement);
}

void run(benchmark::State& state, const PreviewLook& look, bool whole) {
    PreviewScaler scaler;
    for (auto _ : state) {
        if (whole) benchmark::DoNotOptimize(wholeFrame(look, scaler));
        else benchmark::DoNotOptimize(shownPart(look, scaler));
    }
}

}  // namespace

BENCHMARK_CAPTURE(run, comic_shown, lookOf("none", "comic"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, comic_whole_frame, lookOf("none", "comic"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, noir_comic_shown, lookOf("noir", "comic"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, noir_comic_whole_frame, lookOf("noir", "comic"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, noir_shown, lookOf("noir", "none"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, crt_shown, lookOf("none", "crt"), false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
