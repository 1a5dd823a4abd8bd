// Still-photo encoding: our HEIF path per x265 preset, JPEG and PNG, and the
// libheif command-line encoder on the same pixels as the reference.
//
//   bench_photo                      all cores
//   taskset -c 0,1 bench_photo       the two-thread figures
#include "camera/engines/photo_engine.h"
#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/codecs/png_encoder.h"
#include "../../support/throwaway_home.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>

namespace {

// The position in this array is the benchmarks' second argument: index 0 runs ultrafast and index
// 4 medium, so reordering or inserting a name changes what a given argument means.
constexpr std::array kPresets{"ultrafast", "superfast", "veryfast", "faster", "medium"};

// A camera-like picture: smooth gradients, a few shapes and a little sensor noise.
cv::Mat picture(int width, int height) {
    // Channels are in BGRA order: blue rises from left to right, green from top to bottom, and red
    // alternates between 128 and 192 in tiles of 97 by 61 pixels. Alpha is 255 everywhere.
    cv::Mat bgra(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        auto* row = bgra.ptr<cv::Vec4b>(y);
        for (int x = 0; x < width; ++x) {
            row[x] = {static_cast<uchar>(255 * x / width), static_cast<uchar>(255 * y / height),
                      static_cast<uchar>(128 + 64 * ((x / 97 + y / 61) % 2)), 255};
        }
    }
    // The twelve discs step across the width and cycle through three heights. At 1920 × 1080 the
    // first is centred on (137, 324) with radius 90.
    for (int i = 0; i < 12; ++i) {
        cv::circle(bgra, {width * (i + 1) / 14, height / 2 + (i % 3 - 1) * height / 5}, height / 12,
                   cv::Scalar(30 * i % 255, 200 - 10 * i, 40 + 15 * i, 255), cv::FILLED, cv::LINE_AA);
    }
    // The matrix holds unsigned bytes, so negative draws become 0 and the noise can only brighten
    // a pixel. Alpha has a deviation of 0, which keeps the picture opaque; the addition saturates
    // at 255 instead of wrapping.
    cv::Mat noise(height, width, CV_8UC4);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar(4, 4, 4, 0));
    cv::add(bgra, noise, bgra);
    return bgra;
}

// The first call builds both pictures, whichever width it asks for, and later calls return the
// same ones. The benchmarks call this before their timed loop, so drawing is not measured. Any
// width other than 1920 gets the 4000 × 3000 picture.
const cv::Mat& sized(int width) {
    static const cv::Mat hd = picture(1920, 1080);
    static const cv::Mat twelve = picture(4000, 3000);
    return width == 1920 ? hd : twelve;
}

// Takes the picture width and an index into kPresets. Only the preset departs from the default
// options, which is what lets heifEncReference match the rest by reading those defaults.
void heif(benchmark::State& state) {
    const cv::Mat& image = sized(static_cast<int>(state.range(0)));
    HeifEncoder::Options options;
    options.preset = QString::fromLatin1(kPresets[static_cast<size_t>(state.range(1))]);
    state.SetLabel(options.preset.toStdString());
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new buffer for each pass makes its size that of one picture, not a running total.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!HeifEncoder::encode(image, buffer, options)) state.SkipWithError("HEIF encoding failed");
        bytes = buffer.size();
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

void jpeg(benchmark::State& state) {
    const cv::Mat& image = sized(static_cast<int>(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!JpegEncoder::encode(image, buffer)) state.SkipWithError("JPEG encoding failed");
        bytes = buffer.size();
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

void png(benchmark::State& state) {
    const cv::Mat& image = sized(static_cast<int>(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!PngEncoder::encode(image, buffer)) state.SkipWithError("PNG encoding failed");
        bytes = buffer.size();
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

// libheif's own encoder on the same pixels (an uncompressed PNG, so reading
// it costs little), same quality, preset and thumbnail.
void heifEncReference(benchmark::State& state) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (tool.isEmpty()) {
        state.SkipWithError("heif-enc is not installed (package libheif-examples)");
        return;
    }
    const cv::Mat& image = sized(static_cast<int>(state.range(0)));
    const QString preset = QString::fromLatin1(kPresets[static_cast<size_t>(state.range(1))]);
    state.SetLabel(preset.toStdString());
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("in.png"));
    const QString output = folder.filePath(QStringLiteral("out.heic"));
    QImageWriter writer(input, "png");
    writer.setCompression(0);
    // The QImage borrows the matrix's pixels, with the row step passed along. Format_ARGB32 is
    // laid out as B, G, R, A in little-endian memory, so it matches the matrix; the conversion
    // then makes a separate copy without alpha.
    QImage rgb = QImage(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step), QImage::Format_ARGB32)
                     .convertToFormat(QImage::Format_RGB888);
    if (!writer.write(rgb)) {
        state.SkipWithError("could not write the input picture");
        return;
    }
    const HeifEncoder::Options defaults;
    const QStringList arguments{QStringLiteral("-q"), QString::number(defaults.quality),
                                QStringLiteral("-p"), QStringLiteral("preset=") + preset,
                                QStringLiteral("-t"), QString::number(defaults.thumbnailSize),
                                QStringLiteral("-o"), output, input};
    // Each pass times a whole run of the tool, including process start and reading the PNG, which
    // the in-process heif benchmark does not have.
    for (auto _ : state) {
        QProcess process;
        process.start(tool, arguments);
        // The wait is limited to two minutes (120000 ms) and also returns false if the tool could
        // not start.
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError("heif-enc failed");
            break;
        }
    }
    // Every run writes the same output path, so this is the size left by the last one.
    state.counters["KiB"] = static_cast<double>(QFile(output).size()) / 1024;
}

// The whole shutter path off the main thread: pipeline, HEIF, publish.
void photoEngineSnap(benchmark::State& state) {
    const cv::Mat& image = sized(static_cast<int>(state.range(0)));
    PhotoEngine engine(CaptureMode::photo);
    // The engine gets its one frame here, before timing starts; the loop sends no more.
    engine.receive({image, std::chrono::steady_clock::now()});
    for (auto _ : state) {
        const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::heif);
        if (!asset) {
            state.SkipWithError("snap failed");
            break;
        }
        // Deleting the photo is kept out of the figure, and doing it on each pass stops files from
        // piling up over a long run.
        state.PauseTiming();
        QFile::remove(asset->url);
        state.ResumeTiming();
    }
}

// Registers every width with every preset, ten pairs in all, from {1920, 0} to {4000, 4}.
void presets(benchmark::internal::Benchmark* bench) {
    for (const int width : {1920, 4000}) {
        for (int preset = 0; preset < static_cast<int>(kPresets.size()); ++preset) bench->Args({width, preset});
    }
}

}  // namespace

// Wall-clock time is used because the work may run on other threads or, for heif-enc, in another
// process, which the benchmark thread's own processor time would miss.
BENCHMARK(heif)->Apply(presets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(heifEncReference)->Apply(presets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(jpeg)->Arg(1920)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(png)->Arg(1920)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(photoEngineSnap)->Arg(1920)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

int main(int argc, char** argv) {
    // Captures go to a throw-away Pictures folder, never the user's.
    const ThrowawayHome home;
    // Set before the application object exists and before any benchmark saves a photo, so no path
    // is looked up with the old value.
    qputenv("XDG_PICTURES_DIR", QFile::encodeName(home.path() + QStringLiteral("/Pictures")));
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so anything left besides the program name
    // is a mistake and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
