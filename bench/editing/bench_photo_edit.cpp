// Photo edits on a 12 MP HEIC, each against a reference measured in the same
// run.
//  - Save a Copy as HEIF against `heif-convert` to Y4M plus `heif-enc` at the
//    same preset, quality and thumbnail. With a neutral recipe both sides do
//    the same work, a decode and an encode: target ratio ≤ 1.3. With every
//    stage of the recipe the copy also renders them, which the tools cannot:
//    that figure shows what the stages add and has no target. Each prints
//    its peak memory beside heif-enc's, both measured alike: a process of
//    its own that makes one copy (this program started again) or runs one
//    heif-enc, its peak resident size over that of the same program started
//    and ended without a picture (libraries loaded, nothing read).
//  - The live preview from the photo decoded once against the first preview,
//    which includes the decode. Target: each later preview ≤ 0.15 × the first.
//  - Where a save's time goes: decoding, rendering the recipe, encoding.
//  - The choice of the copy's HEIF settings: x265 presets and qualities, each
//    with its encoding time, file size and PSNR against the rendered picture.
// The copies are written into a throw-away home's captures folder.
#include "support/media/test_picture.h"

#include "editing/image_editor.h"
#include "editing/photo_reader.h"
#include "imaging/codecs/bgra_image.h"
#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/heif_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kSaves = 5;
constexpr int kPreviews = 20;
const cv::Size kPhotoSize(4000, 3000);

QTemporaryDir& benchRoot() {
    static QTemporaryDir root;  // removed when the process ends
    return root;
}

// One 12 MP camera-like picture, written as the camera writes HEIF.
QString heicPhoto() {
    static const QString path = [] {
        const QString file = benchRoot().filePath(QStringLiteral("source/Orlune-0.heic"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        const cv::Mat scene = LooksTest::testPicture(kPhotoSize, true);
        return out.open(QIODevice::WriteOnly) && HeifEncoder::encode(scene, out).has_value() ? file : QString();
    }();
    return path;
}

// Every stage of the recipe at work, the frame left whole.
ImageAdjustments fullRecipe(int step = 0) {
    ImageAdjustments recipe;
    recipe.exposure = 0.3f + 0.01f * float(step);
    recipe.contrast = 1.1f;
    recipe.saturation = 1.15f;
    recipe.highlights = 0.8f;
    recipe.shadows = 0.2f;
    recipe.temperature = 5600;
    recipe.tint = 4;
    recipe.sharpness = 0.4f;
    recipe.vignette = 0.5f;
    recipe.filterID = QStringLiteral("vividWarm");
    return recipe;
}

double processorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The same, waited for alone, with its own peak resident memory (MB); -1 when it fails. The peak
// comes from GNU time, a small process that starts the program: a program started straight from
// this one (posix_spawn or fork) inherits this process's peak in its own, whatever it uses.
double runToolForPeak(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return -1;
    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("peak"));
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), report, path} + arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return -1;
    QFile file(report);
    bool read = false;
    const double kib = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toDouble(&read) : 0;
    return read ? kib / 1024.0 : -1;
}

struct Timing {
    double seconds = -1;
    double processor = 0;
    double peakMB = 0;
};

// Started again with this argument, the program makes one copy of the photo
// that follows (the recipe: "0" neutral, "1" every stage) and ends; without a
// photo it ends at once, its libraries loaded: the idle baseline.
constexpr char kSaveOneCopy[] = "--save-one-copy";

// A side's peak resident memory over its own idle baseline, both whole processes.
double peakOverIdleMB(const QString& program, const QStringList& work, const QStringList& idle) {
    const double peak = runToolForPeak(program, work);
    const double baseline = runToolForPeak(program, idle);
    return peak < 0 || baseline < 0 ? -1 : peak - baseline;
}

Timing saveCopies(const QString& source, bool neutral) {
    const double before = processorSeconds(RUSAGE_SELF);
    const double peak = peakOverIdleMB(QCoreApplication::applicationFilePath(),
                                       {QLatin1String(kSaveOneCopy), source, neutral ? QStringLiteral("0") : QStringLiteral("1")},
                                       {QLatin1String(kSaveOneCopy)});
    if (peak < 0) return {};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSaves; ++i) {
        const auto written = ImageEditor::exportPhoto(source, neutral ? ImageAdjustments{} : fullRecipe(i), PhotoFormat::heif);
        if (!written || !written->endsWith(QLatin1String(".heic"))) return {};
        QFile::remove(*written);
    }
    return {clock.nsecsElapsed() / 1e9, processorSeconds(RUSAGE_SELF) - before, peak};
}

Timing toolsReference(const QString& source) {
    const HeifEncoder::Options settings = ImageEditor::heifOptions();
    const QString folder = benchRoot().filePath(QStringLiteral("heif-enc"));
    QDir().mkpath(folder);
    const double idle = runToolForPeak(QStringLiteral("heif-enc"), {QStringLiteral("--list-encoders")});
    if (idle < 0) return {};
    const double before = processorSeconds(RUSAGE_CHILDREN);
    double peak = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSaves; ++i) {
        const QString raw = folder + QStringLiteral("/copy.y4m");
        const QString out = folder + QStringLiteral("/copy.heic");
        if (!runTool(QStringLiteral("heif-convert"), {source, raw})) return {};
        const double encoderPeak = runToolForPeak(
            QStringLiteral("heif-enc"), {QStringLiteral("-q"), QString::number(settings.quality), QStringLiteral("-t"),
                                         QString::number(settings.thumbnailSize), QStringLiteral("-p"),
                                         QStringLiteral("preset=") + settings.preset, raw, QStringLiteral("-o"), out});
        if (encoderPeak < 0) return {};
        peak = std::max(peak, encoderPeak - idle);
        QFile::remove(raw);
        QFile::remove(out);
    }
    return {clock.nsecsElapsed() / 1e9, processorSeconds(RUSAGE_CHILDREN) - before, peak};
}

// Argument 0: a neutral recipe (the same work on both sides); 1: every stage.
void BM_SaveCopyAsHeif(benchmark::State& state) {
    const QString source = heicPhoto();
    const bool neutral = state.range(0) == 0;
    state.SetLabel(neutral ? "neutral recipe: equal work" : "every stage: the tools render none");
    // A first save opens libheif and x265, as the application has by the time its editor saves.
    if (auto warm = ImageEditor::exportPhoto(source, ImageAdjustments{}, PhotoFormat::heif)) QFile::remove(*warm);
    for (auto _ : state) {
        const Timing ours = saveCopies(source, neutral);
        const Timing tools = toolsReference(source);
        if (ours.seconds < 0 || tools.seconds < 0) state.SkipWithError("a save failed");
        state.SetIterationTime(ours.seconds);
        state.counters["save_s"] = ours.seconds / kSaves;
        state.counters["tools_s"] = tools.seconds / kSaves;
        state.counters["ratio"] = tools.seconds > 0 ? ours.seconds / tools.seconds : 0;
        state.counters["save_cpu_s"] = ours.processor / kSaves;
        state.counters["tools_cpu_s"] = tools.processor / kSaves;
        state.counters["cpu_ratio"] = tools.processor > 0 ? ours.processor / tools.processor : 0;
        state.counters["save_peak_MB"] = ours.peakMB;
        state.counters["tools_peak_MB"] = tools.peakMB;
        if (neutral) state.counters["target_ratio"] = 1.3;
    }
}
BENCHMARK(BM_SaveCopyAsHeif)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_PreviewFromProxy(benchmark::State& state) {
    const QString source = heicPhoto();
    for (auto _ : state) {
        // The editor opening the photo: decode once, then the first preview.
        QElapsedTimer clock;
        clock.start();
        const auto proxy = PhotoProxy::load(source);
        const bool firstShown = proxy && ImageEditor::preview(*proxy, fullRecipe()).has_value();
        const double first = clock.nsecsElapsed() / 1e9;
        if (!firstShown) state.SkipWithError("the first preview failed");

        // A slider dragged: one preview for each step.
        std::vector<double> later;
        for (int step = 1; proxy && step <= kPreviews; ++step) {
            clock.restart();
            if (!ImageEditor::preview(*proxy, fullRecipe(step))) state.SkipWithError("a preview failed");
            later.push_back(clock.nsecsElapsed() / 1e9);
        }
        std::sort(later.begin(), later.end());
        const double median = later.empty() ? 0 : later[later.size() / 2];
        const double slowest = later.empty() ? 0 : later.back();
        state.SetIterationTime(first);
        state.counters["first_ms"] = first * 1e3;
        state.counters["later_median_ms"] = median * 1e3;
        state.counters["later_slowest_ms"] = slowest * 1e3;
        state.counters["ratio_slowest"] = first > 0 ? slowest / first : 0;
        state.counters["target_ratio"] = 0.15;
    }
}
BENCHMARK(BM_PreviewFromProxy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Where a save's time goes: decoding, rendering the recipe, encoding.
void BM_SaveCopySteps(benchmark::State& state) {
    const QString source = heicPhoto();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto decoded = PhotoReader::readUpright(source);
        const double decode = clock.nsecsElapsed() / 1e9;
        if (!decoded) state.SkipWithError("no picture");
        clock.restart();
        const cv::Mat rendered = fullRecipe().apply(Codecs::constMatView(*decoded));
        const double render = clock.nsecsElapsed() / 1e9;
        clock.restart();
        QFile out(benchRoot().filePath(QStringLiteral("steps.heic")));
        if (!out.open(QIODevice::WriteOnly) || !HeifEncoder::encode(rendered, out, ImageEditor::heifOptions()))
            state.SkipWithError("the encode failed");
        const double encode = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(decode + render + encode);
        state.counters["decode_s"] = decode;
        state.counters["render_s"] = render;
        state.counters["encode_s"] = encode;
    }
}
BENCHMARK(BM_SaveCopySteps)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The copy's picture encoded at one preset (argument 0: ultrafast,
// superfast, veryfast) and quality (argument 1).
void BM_HeifSettings(benchmark::State& state) {
    static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast"};
    const cv::Mat scene = LooksTest::testPicture(kPhotoSize, true);
    const cv::Mat rendered = fullRecipe().apply(scene);
    HeifEncoder::Options options = ImageEditor::heifOptions();
    options.preset = QString::fromLatin1(kPresets[state.range(0)]);
    options.quality = int(state.range(1));
    const QString path = benchRoot().filePath(QStringLiteral("settings.heic"));
    for (auto _ : state) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) state.SkipWithError("no file");
        QElapsedTimer clock;
        clock.start();
        const bool encoded = HeifEncoder::encode(rendered, out, options).has_value();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        out.close();
        if (!encoded) state.SkipWithError("the encode failed");
    }
    state.SetLabel(options.preset.toStdString() + " q" + std::to_string(options.quality));
    state.counters["size_MB"] = QFileInfo(path).size() / 1e6;
    if (auto decoded = HeifReader::decode(path)) {
        const QImage bgra = decoded->convertToFormat(QImage::Format_RGB32);
        const cv::Mat back(bgra.height(), bgra.width(), CV_8UC4, const_cast<uchar*>(bgra.constBits()),
                           static_cast<size_t>(bgra.bytesPerLine()));
        cv::Mat a, b;
        cv::cvtColor(rendered, a, cv::COLOR_BGRA2BGR);
        cv::cvtColor(back, b, cv::COLOR_BGRA2BGR);
        state.counters["psnr_dB"] = cv::PSNR(a, b);
    }
}
BENCHMARK(BM_HeifSettings)
    ->ArgsProduct({{0, 1, 2}, {80, 85, 90}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);


// One copy in a process of its own, in the home the benchmark handed down.
int saveOneCopy(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4) return 0;
    const QString source = QString::fromLocal8Bit(argv[2]);
    const auto written =
        ImageEditor::exportPhoto(source, std::strcmp(argv[3], "0") == 0 ? ImageAdjustments{} : fullRecipe(), PhotoFormat::heif);
    return written && QFile::remove(*written) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], kSaveOneCopy) == 0) return saveOneCopy(argc, argv);
    // Copies land in the captures folder of a throw-away home, never in yours.
    const QString home = benchRoot().path();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (heicPhoto().isEmpty()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
