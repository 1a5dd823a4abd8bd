// Every look and the whole render pipeline on a 1920 × 1080 frame, on two
// threads, against a plain copy of the frame as the floor.
#include "looks/look_recipes.h"
#include "looks/render_pipeline.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

const cv::Mat& frame() {
    static const cv::Mat picture = LooksTest::testPicture({1920, 1080}, true);
    return picture;
}

void registerLook(const std::string& name, std::function<cv::Mat(const cv::Mat&)> look) {
    benchmark::RegisterBenchmark(name.c_str(), [look](benchmark::State& state) {
        for (auto _ : state) {
            cv::Mat out = look(frame());
            benchmark::DoNotOptimize(out.data);
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

void registerAll() {
    registerLook("copy", [](const cv::Mat& image) { return image.clone(); });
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
    cv::setNumThreads(2);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
