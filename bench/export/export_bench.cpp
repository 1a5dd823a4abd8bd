// Batch export against the command-line tools doing the same conversion,
// measured in the same run, the tools always two files at a time (the
// benchmark is meant to run pinned to two processors):
//  - 100 JPEGs and 20 HEICs of 12 MP as they are (keep): unchanged, so the
//    export copies their bytes. Against the tools encoding them again
//    (`djpeg | cjpeg -quality 92`; `heif-convert` to Y4M and `heif-enc` at
//    the encoder's preset, quality and thumbnail), what the user was spared,
//    and against `cp`, the same job (`copy_ratio`).
//  - 20 1080p JPEGs written as HEIF against `heif-enc` reading the JPEG: a
//    decode and an encode on both sides, several photos at once by their
//    share of the export's memory.
//  - 40 12 MP HEICs and 200 1080p HEICs to JPEG against `heif-convert -q 92`.
// `at_once` is how many photos the export converts at once: its threads, as
// many as its budget of memory holds. Counters: the ratio of the two times
// (wall and processor), how far the resident memory's peak in the second
// half of the run lies above the first half's, and the longest the main
// thread went without running its event loop while the export ran: how much
// of that gap the main thread spent on its own work and how much waiting for
// a processor, and, as its reference, the longest gap over a few seconds with
// nothing exporting.
#include "support/media/test_picture.h"

#include "editing/batch_export.h"
#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/jpeg_encoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kJpegCount = 100;
constexpr int kHeifCount = 20;
constexpr int kJpegToHeifCount = 20;
constexpr int kHeifToJpegCount = 40;
constexpr int kSmallHeifToJpegCount = 200;
const cv::Size kPhotoSize(4000, 3000);
const cv::Size kSmallPhotoSize(1920, 1080);
// The reference tools run two files at a time.
constexpr int kToolsAtOnce = 2;

QString benchRoot() {
    static QTemporaryDir root;  // removed when the process ends
    return root.path();
}

// `count` copies of one camera-like picture, 12 MP unless told, encoded once as the camera encodes it.
QStringList photos(const QString& name, int count, bool heif, cv::Size size = kPhotoSize) {
    const QString folder = benchRoot() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    const cv::Mat scene = LooksTest::testPicture(size, true);
    const QString first = folder + (heif ? QStringLiteral("/Orlune-0.heic") : QStringLiteral("/Orlune-0.jpg"));
    bool written = false;
    // Written as the camera writes its photos.
    QFile file(first);
    if (file.open(QIODevice::WriteOnly))
        written = heif ? HeifEncoder::encode(scene, file).has_value()
                       : JpegEncoder::encode(scene, file, JpegEncoder::kDefaultQuality).has_value();
    file.close();
    if (!written) return {};
    QStringList paths{first};
    for (int i = 1; i < count; ++i) {
        const QString path = QStringLiteral("%1/Orlune-%2.%3").arg(folder).arg(i).arg(heif ? "heic" : "jpg");
        if (QFile::copy(first, path)) paths.append(path);
    }
    return paths;
}

QString freshFolder(const QString& name) {
    static int serial = 0;
    const QString path = QStringLiteral("%1/%2-%3").arg(benchRoot(), name).arg(++serial);
    QDir().mkpath(path);
    return path;
}

// Processor seconds (user and system) of this process, or of its finished children.
double processorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The main thread's processor time and its time spent runnable but waiting
// for a processor (the scheduler's own count), in milliseconds.
struct ThreadTimes {
    double runningMs = 0;
    double queuedMs = 0;

    static ThreadTimes now() {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return {fields.value(0).toDouble() / 1e6, fields.value(1).toDouble() / 1e6};
    }
};

struct Stall {
    double ms = 0;
    double runningMs = 0;  // the main thread's own work during it
    double queuedMs = 0;   // waiting for a processor during it
};

// The gaps between two ticks of a 2 ms timer on the main thread: how long
// the event loop was kept from running.
class StallWatch {
public:
    StallWatch() {
        ticker_.setInterval(2);
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const double gap = sinceTick_.nsecsElapsed() / 1e6;
            const ThreadTimes times = ThreadTimes::now();
            if (gap > longest_.ms)
                longest_ = {gap, times.runningMs - atTick_.runningMs, times.queuedMs - atTick_.queuedMs};
            atTick_ = times;
            sinceTick_.restart();
        });
    }
    void start() {
        sinceTick_.start();
        atTick_ = ThreadTimes::now();
        ticker_.start();
    }
    void stop() { ticker_.stop(); }
    const Stall& longest() const { return longest_; }

private:
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    ThreadTimes atTick_;
    Stall longest_;
};

// The longest gap while the main thread has nothing to do but tick, so the
// export's figure can be told apart from what the machine alone causes.
Stall idleStall() {
    StallWatch watch;
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    watch.start();
    loop.exec();
    watch.stop();
    return watch.longest();
}

struct ExportFigures {
    double seconds = 0;
    double processor = 0;
    int written = 0;
    double memoryGrowthMegabytes = 0;  // the peak in the second half less the peak in the first
    double peakAboveIdleMegabytes = 0;  // the resident peak while exporting less the resident size before
    Stall longestStall;
    Stall idle;
};

ExportFigures exportAll(const QStringList& paths, BatchExport::Format format = BatchExport::Format::keep) {
    QList<GalleryItem> items;
    for (const QString& path : paths) items.append({path, {}, false, 0});
    BatchExport::Options options;
    options.format = format;
    options.destination = freshFolder(QStringLiteral("exported"));

    ExportFigures figures;
    figures.idle = idleStall();
    BatchExport batch;
    double earlyPeak = 0, latePeak = 0;
    QObject::connect(&batch, &BatchExport::completedChanged, [&](int completed) {
        const double resident = residentMegabytes();
        if (completed <= std::max(1, int(paths.size()) / 2))
            earlyPeak = std::max(earlyPeak, resident);
        else
            latePeak = std::max(latePeak, resident);
    });
    StallWatch stalls;
    const double idleResident = residentMegabytes();
    double peak = idleResident;
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMegabytes()); });
    sampler.start();

    const double processorBefore = processorSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    QFuture<QStringList> future = batch.run(items, options);
    stalls.start();
    QEventLoop loop;
    QFutureWatcher<QStringList> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
    figures.seconds = clock.nsecsElapsed() / 1e9;
    figures.processor = processorSeconds(RUSAGE_SELF) - processorBefore;
    stalls.stop();
    figures.longestStall = stalls.longest();
    figures.written = future.resultCount() > 0 ? int(future.result().size()) : 0;
    figures.memoryGrowthMegabytes = std::max(0.0, latePeak - earlyPeak);
    sampler.stop();
    figures.peakAboveIdleMegabytes = std::max(0.0, std::max({peak, earlyPeak, latePeak}) - idleResident);
    return figures;
}

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Reference {
    double seconds = -1;
    double processor = 0;
};

// Runs `convert` on every file, `atOnce` files at a time (each on a thread of
// its own that starts the tools and waits for them).
Reference runAtOnce(const QStringList& paths, int atOnce, const std::function<bool(const QString&)>& convert) {
    const double processorBefore = processorSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> failed = false;
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < atOnce; ++i)
            workers.emplace_back([&] {
                for (qsizetype at = next++; at < paths.size() && !failed; at = next++)
                    if (!convert(paths.at(at))) failed = true;
            });
    }
    if (failed) return {};
    return {clock.nsecsElapsed() / 1e9, processorSeconds(RUSAGE_CHILDREN) - processorBefore};
}

// djpeg's PPM piped straight into cjpeg.
Reference jpegReference(const QStringList& paths, int atOnce) {
    const QString folder = freshFolder(QStringLiteral("cjpeg"));
    return runAtOnce(paths, atOnce, [&](const QString& path) {
        QProcess decode, encode;
        decode.setStandardOutputProcess(&encode);
        encode.setStandardOutputFile(QStringLiteral("%1/%2").arg(folder, QFileInfo(path).fileName()));
        decode.start(QStringLiteral("djpeg"), {path});
        encode.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("92")});
        decode.waitForFinished(-1);
        encode.waitForFinished(-1);
        return encode.exitStatus() == QProcess::NormalExit && encode.exitCode() == 0;
    });
}

// heif-convert to Y4M, then heif-enc at the encoder's preset, quality and thumbnail.
Reference heifReference(const QStringList& paths, int atOnce) {
    const QString folder = freshFolder(QStringLiteral("heif-enc"));
    const HeifEncoder::Options settings;
    return runAtOnce(paths, atOnce, [&](const QString& path) {
        const QString raw = QStringLiteral("%1/%2.y4m").arg(folder, QFileInfo(path).completeBaseName());
        const bool converted =
            runTool(QStringLiteral("heif-convert"), {path, raw}) &&
            runTool(QStringLiteral("heif-enc"),
                    {QStringLiteral("-q"), QString::number(settings.quality), QStringLiteral("-t"),
                     QString::number(settings.thumbnailSize), QStringLiteral("-p"),
                     QStringLiteral("preset=") + settings.preset, raw, QStringLiteral("-o"),
                     QStringLiteral("%1/%2").arg(folder, QFileInfo(path).fileName())});
        QFile::remove(raw);
        return converted;
    });
}

// heif-convert straight to JPEG at quality 92.
Reference heifToJpegReference(const QStringList& paths, int atOnce) {
    const QString folder = freshFolder(QStringLiteral("heif-convert"));
    return runAtOnce(paths, atOnce, [&](const QString& path) {
        return runTool(QStringLiteral("heif-convert"),
                       {QStringLiteral("-q"), QStringLiteral("92"), path,
                        QStringLiteral("%1/%2.jpg").arg(folder, QFileInfo(path).completeBaseName())});
    });
}

// heif-enc reading the JPEG, at the encoder's preset, quality and thumbnail.
Reference jpegToHeifReference(const QStringList& paths, int atOnce) {
    const QString folder = freshFolder(QStringLiteral("heif-enc-jpeg"));
    const HeifEncoder::Options settings;
    return runAtOnce(paths, atOnce, [&](const QString& path) {
        return runTool(QStringLiteral("heif-enc"),
                       {QStringLiteral("-q"), QString::number(settings.quality), QStringLiteral("-t"),
                        QString::number(settings.thumbnailSize), QStringLiteral("-p"),
                        QStringLiteral("preset=") + settings.preset, path, QStringLiteral("-o"),
                        QStringLiteral("%1/%2.heic").arg(folder, QFileInfo(path).completeBaseName())});
    });
}

// The files copied as they are, by `cp`.
Reference copyReference(const QStringList& paths, int atOnce) {
    const QString folder = freshFolder(QStringLiteral("cp"));
    return runAtOnce(paths, atOnce, [&](const QString& path) {
        return runTool(QStringLiteral("cp"), {path, QStringLiteral("%1/%2").arg(folder, QFileInfo(path).fileName())});
    });
}

// The mean of a reference run before ours and one after.
Reference meanOf(const Reference& before, const Reference& after) {
    if (before.seconds < 0 || after.seconds < 0) return {};
    return {(before.seconds + after.seconds) / 2, (before.processor + after.processor) / 2};
}

void report(benchmark::State& state, const ExportFigures& figures, const Reference& reference, int expected) {
    if (figures.written != expected || reference.seconds < 0) state.SkipWithError("a conversion failed");
    state.SetIterationTime(figures.seconds);
    state.counters["export_s"] = figures.seconds;
    state.counters["reference_s"] = reference.seconds;
    state.counters["ratio"] = reference.seconds > 0 ? figures.seconds / reference.seconds : 0;
    // On a busy machine the processor time is the steadier comparison.
    state.counters["export_cpu_s"] = figures.processor;
    state.counters["reference_cpu_s"] = reference.processor;
    state.counters["cpu_ratio"] = reference.processor > 0 ? figures.processor / reference.processor : 0;
    state.counters["memory_growth_MB"] = figures.memoryGrowthMegabytes;
    state.counters["peak_above_idle_MB"] = figures.peakAboveIdleMegabytes;
    state.counters["longest_stall_ms"] = figures.longestStall.ms;
    state.counters["stall_own_work_ms"] = figures.longestStall.runningMs;
    state.counters["stall_queued_ms"] = figures.longestStall.queuedMs;
    state.counters["idle_stall_ms"] = figures.idle.ms;
}

// As many files at once as the export converts: its threads, as many as its budget allows.
int atOnce(const QStringList& paths, BatchExport::Format format) {
    return paths.isEmpty() ? 1 : BatchExport::photosAtOnce(paths.first(), format);
}

void reportCopy(benchmark::State& state, const ExportFigures& figures, const Reference& copies) {
    state.counters["cp_s"] = copies.seconds;
    state.counters["copy_ratio"] = copies.seconds > 0 ? figures.seconds / copies.seconds : 0;
}

void BM_ExportJpegKeep(benchmark::State& state) {
    const QStringList paths = photos(QStringLiteral("jpeg"), kJpegCount, false);
    for (auto _ : state) {
        const ExportFigures figures = exportAll(paths);
        report(state, figures, jpegReference(paths, kToolsAtOnce), kJpegCount);
        reportCopy(state, figures, copyReference(paths, kToolsAtOnce));
        state.counters["at_once"] = atOnce(paths, BatchExport::Format::keep);
    }
}
BENCHMARK(BM_ExportJpegKeep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ExportHeifKeep(benchmark::State& state) {
    const QStringList paths = photos(QStringLiteral("heif"), kHeifCount, true);
    for (auto _ : state) {
        const ExportFigures figures = exportAll(paths);
        report(state, figures, heifReference(paths, kToolsAtOnce), kHeifCount);
        reportCopy(state, figures, copyReference(paths, kToolsAtOnce));
        state.counters["at_once"] = atOnce(paths, BatchExport::Format::keep);
    }
}
BENCHMARK(BM_ExportHeifKeep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The reference first, then ours, then the reference again: its figure is
// the mean of the two.
void exportBetweenReferences(benchmark::State& state, const QStringList& paths, int count, BatchExport::Format format,
                             Reference (*reference)(const QStringList&, int)) {
    for (auto _ : state) {
        const Reference before = reference(paths, kToolsAtOnce);
        const ExportFigures figures = exportAll(paths, format);
        const Reference after = reference(paths, kToolsAtOnce);
        report(state, figures, meanOf(before, after), count);
        state.counters["at_once"] = atOnce(paths, format);
    }
}

void BM_ExportSmallJpegToHeif(benchmark::State& state) {
    exportBetweenReferences(state,
                            photos(QStringLiteral("small-jpeg-to-heif"), kJpegToHeifCount, false, kSmallPhotoSize),
                            kJpegToHeifCount, BatchExport::Format::heif, &jpegToHeifReference);
}
BENCHMARK(BM_ExportSmallJpegToHeif)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void heifToJpeg(benchmark::State& state, const QString& name, int count, cv::Size size) {
    exportBetweenReferences(state, photos(name, count, true, size), count, BatchExport::Format::jpeg,
                            &heifToJpegReference);
}

void BM_ExportHeifToJpeg(benchmark::State& state) {
    heifToJpeg(state, QStringLiteral("heif-to-jpeg"), kHeifToJpegCount, kPhotoSize);
}
BENCHMARK(BM_ExportHeifToJpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ExportSmallHeifToJpeg(benchmark::State& state) {
    heifToJpeg(state, QStringLiteral("small-heif-to-jpeg"), kSmallHeifToJpegCount, kSmallPhotoSize);
}
BENCHMARK(BM_ExportSmallHeifToJpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
