// Gallery refresh against `find | sort` on the same folder, at 1,000, 10,000
// and 100,000 files so that the growth of the cost shows, and thumbnail
// throughput through the cache for JPEG and HEIF photos.
#include "support/media/test_media.h"

#include "library/gallery.h"
#include "library/gallery_scanner.h"
#include "library/thumbnail_cache.h"

#include <QGuiApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kJpegCount = 100;
constexpr int kHeifCount = 20;
const QSize kPhotoSize(3000, 2000);

QString benchRoot() {
    static QTemporaryDir root;  // removed when the process ends
    return root.path();
}

// A folder of `count` one-byte captures, made on first use.
QString folderOf(int count) {
    static std::map<int, QString> folders;
    auto it = folders.find(count);
    if (it != folders.end()) return it->second;
    const QString path = benchRoot() + QStringLiteral("/files-%1").arg(count);
    QDir().mkpath(path);
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/Orlune-%2.%3").arg(path).arg(1700000000 + i).arg(i % 5 ? "heic" : "mov"));
        if (file.open(QIODevice::WriteOnly)) file.write("x");
    }
    return folders.emplace(count, path).first->second;
}

void fileCounts(benchmark::internal::Benchmark* bench) {
    for (const int count : {1'000, 10'000, 100'000}) bench->Arg(count);
    bench->ArgName("files")->Unit(benchmark::kMillisecond)->UseRealTime();
}

QStringList photos(const QString& name, int count, bool heif) {
    const QString folder = benchRoot() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/Orlune-%2.%3").arg(folder).arg(i).arg(heif ? "heic" : "jpg");
        const QImage image = TestMedia::picture(kPhotoSize, QColor::fromHsv((i * 37) % 360, 200, 220));
        const bool written = heif ? TestMedia::writeHeif(path, image, 320) : TestMedia::writeJpeg(path, image);
        if (written) paths.append(path);
    }
    return paths;
}

void BM_GalleryRefresh(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QString folder = folderOf(files);
    Gallery gallery([&] { return QStringList{folder}; });
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&gallery, &Gallery::refreshed, &loop, &QEventLoop::quit);
        gallery.refresh();
        loop.exec();
    }
    if (gallery.items().size() != files) state.SkipWithError("wrong number of items");
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_GalleryRefresh)->Apply(fileCounts);

void BM_ScanOnly(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QStringList folders{folderOf(files)};
    for (auto _ : state) benchmark::DoNotOptimize(GalleryScanner::scan(folders));
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_ScanOnly)->Apply(fileCounts);

// The yardstick: find DIR -maxdepth 1 -printf '%T@ %s %p\n' | sort -rn.
void BM_FindSort(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QString folder = folderOf(files);
    for (auto _ : state) {
        QProcess find;
        QProcess sort;
        find.setStandardOutputProcess(&sort);
        find.start(QStringLiteral("find"), {folder, QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                            QStringLiteral("-printf"), QStringLiteral("%T@ %s %p\n")});
        sort.start(QStringLiteral("sort"), {QStringLiteral("-rn")});
        find.waitForFinished(-1);
        sort.waitForFinished(-1);
        benchmark::DoNotOptimize(sort.readAllStandardOutput());
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_FindSort)->Apply(fileCounts);

void thumbnailRun(benchmark::State& state, const QStringList& paths) {
    for (auto _ : state) {
        ThumbnailCache cache;
        int done = 0;
        QEventLoop loop;
        QObject::connect(&cache, &ThumbnailCache::changed, &loop, [&] {
            if (++done == paths.size()) loop.quit();
        });
        for (const QString& path : paths) cache.thumbnail(path, false);
        loop.exec();
        for (const QString& path : paths)
            if (cache.isFailed(path)) state.SkipWithError("a thumbnail failed");
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}

void BM_ThumbnailsJpeg100(benchmark::State& state) {
    static const QStringList paths = photos(QStringLiteral("jpeg"), kJpegCount, false);
    thumbnailRun(state, paths);
}
BENCHMARK(BM_ThumbnailsJpeg100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailsHeif20(benchmark::State& state) {
    static const QStringList paths = photos(QStringLiteral("heif"), kHeifCount, true);
    thumbnailRun(state, paths);
}
BENCHMARK(BM_ThumbnailsHeif20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Keep the output folder the gallery always lists out of the real home.
    const QByteArray home = QFile::encodeName(benchRoot() + QStringLiteral("/home"));
    QDir().mkpath(QString::fromLocal8Bit(home + "/Pictures"));
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);  // image plugins need the GUI application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
