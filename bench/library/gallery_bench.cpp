// Gallery refresh against `find | sort` on the same folder, and against the
// same listing walked in this process (no process starts), at 1,000, 10,000
// and 100,000 files so that the growth of the cost shows (x_10k), with the
// minor page faults per refresh; a scan from nothing (no earlier list); and
// thumbnail throughput through the cache for JPEG and HEIF photos.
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

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>
#include <utility>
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
    // A 100,000-file refresh takes a few tenths of a second: enough rounds
    // that one slow round does not make the figure.
    bench->ArgName("files")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

// Times per benchmark and folder size, in milliseconds, for the ratios
// reported within the same run.
std::map<std::pair<QString, int>, double>& figuresMs() {
    static std::map<std::pair<QString, int>, double> figures;
    return figures;
}

// Records one benchmark's time per round and reports x_10k, its growth over
// its own 10,000-file figure (the target is at most 12 at 100,000 files).
void recordFigure(benchmark::State& state, const QString& name, int files, double ms) {
    figuresMs()[{name, files}] = ms;
    const auto tenThousand = figuresMs().find({name, 10'000});
    if (files > 10'000 && tenThousand != figuresMs().end()) state.counters["x_10k"] = ms / tenThousand->second;
}

long minorFaults() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

void refreshOnce(Gallery& gallery) {
    QEventLoop loop;
    QObject::connect(&gallery, &Gallery::refreshed, &loop, &QEventLoop::quit);
    gallery.refresh();
    loop.exec();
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

// Refreshes of an unchanged folder, as when the gallery is shown again. The
// first refresh of a new gallery builds every item and is reported apart
// (first_ms); x_10k is the growth over the 10,000-file figure of this run.
void BM_GalleryRefresh(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QString folder = folderOf(files);
    Gallery gallery([&] { return QStringList{folder}; });
    const Clock::time_point firstStart = Clock::now();
    refreshOnce(gallery);
    state.counters["first_ms"] = msSince(firstStart);
    const long faultsBefore = minorFaults();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) refreshOnce(gallery);
    const double ms = msSince(start) / double(state.iterations());
    state.counters["faults"] = double(minorFaults() - faultsBefore) / double(state.iterations());
    recordFigure(state, QStringLiteral("refresh"), files, ms);
    if (gallery.items().size() != files) state.SkipWithError("wrong number of items");
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_GalleryRefresh)->Apply(fileCounts);

// Refreshes after each capture: a newest file comes and goes in turn, so
// every refresh changes the list at its top.
void BM_GalleryRefreshAfterCapture(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QString folder = folderOf(files);
    Gallery gallery([&] { return QStringList{folder}; });
    refreshOnce(gallery);
    QFile capture(folder + QStringLiteral("/Orlune-newest.heic"));
    const long faultsBefore = minorFaults();
    double refreshingMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (capture.exists()) {
            capture.remove();
        } else if (capture.open(QIODevice::WriteOnly)) {
            capture.write("x");
            capture.close();
        }
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        refreshOnce(gallery);
        refreshingMs += msSince(start);
    }
    state.counters["faults"] = double(minorFaults() - faultsBefore) / double(state.iterations());
    recordFigure(state, QStringLiteral("after capture"), files, refreshingMs / double(state.iterations()));
    if (gallery.items().size() != files + (capture.exists() ? 1 : 0)) state.SkipWithError("wrong number of items");
    capture.remove();
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_GalleryRefreshAfterCapture)->Apply(fileCounts);

void BM_ScanOnly(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QStringList folders{folderOf(files)};
    const Clock::time_point start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(GalleryScanner::scan(folders));
    recordFigure(state, QStringLiteral("scan"), files, msSince(start) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_ScanOnly)->Apply(fileCounts);

// The yardstick: find DIR -maxdepth 1 -printf '%T@ %s %p\n' | sort -rn.
void BM_FindSort(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QString folder = folderOf(files);
    const Clock::time_point start = Clock::now();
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
    // The refresh's target is at most 0.6 of this, in the same run.
    const double ms = msSince(start) / double(state.iterations());
    const auto refresh = figuresMs().find({QStringLiteral("refresh"), files});
    if (refresh != figuresMs().end()) state.counters["refresh_vs_find_sort"] = refresh->second / ms;
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_FindSort)->Apply(fileCounts);

// The same listing in this process, without the two process starts find |
// sort pays per call: readdir, a stat of each entry (time and size) and a
// sort newest first, into plain strings.
void BM_DirectoryWalk(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QByteArray folder = QFile::encodeName(folderOf(files));
    struct Entry {
        timespec modified;
        off_t size;
        std::string path;
    };
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        std::vector<Entry> entries;
        DIR* directory = ::opendir(folder.constData());
        if (!directory) {
            state.SkipWithError("the folder cannot be read");
            break;
        }
        const int descriptor = ::dirfd(directory);
        while (const dirent* entry = ::readdir(directory)) {
            if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
                continue;
            struct stat facts {};
            if (::fstatat(descriptor, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) continue;
            entries.push_back({facts.st_mtim, facts.st_size, folder.toStdString() + '/' + entry->d_name});
        }
        ::closedir(directory);
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec > b.modified.tv_sec
                                                           : a.modified.tv_nsec > b.modified.tv_nsec;
        });
        benchmark::DoNotOptimize(entries.data());
    }
    const double ms = msSince(start) / double(state.iterations());
    const auto refresh = figuresMs().find({QStringLiteral("refresh"), files});
    if (refresh != figuresMs().end()) state.counters["refresh_vs_walk"] = refresh->second / ms;
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_DirectoryWalk)->Apply(fileCounts);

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
