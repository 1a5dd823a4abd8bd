// The first screen of the gallery tab over 12-megapixel photos (JPEG and
// HEIF, written at run time with the project's own encoders) against the
// thumbnail cache's own loader on the same files and the same number of
// threads, in the same run: from building the tab to the frame in which the
// hero and every tile on screen show their pictures, against loading those
// pictures and nothing else.
#include "gallery_bench_home.h"
#include "shell_models.h"

#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/gallery_screen.h"
#include "imaging/codecs/heif_encoder.h"
#include "library/thumbnail_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <memory>

namespace {

constexpr int kPhotos = 24;
const QSize kPicture(4000, 3000);
const QSize kWindow(1200, 900);

// A picture with detail everywhere, so the codecs have real work.
QImage makePicture(int seed) {
    QImage picture(kPicture, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb((x * 7 + seed * 31) & 255, (y * 5 + (x >> 3)) & 255, ((x ^ y) + seed * 17) & 255);
    }
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 9));
    for (int i = 0; i < 40; ++i) painter.drawEllipse(QPoint((i * 397 + seed * 113) % 4000, (i * 211) % 3000), 300, 200);
    return picture;
}

// Alternate JPEG and HEIF captures, a minute apart, newest last.
void writeCaptures(const QString& folder) {
    for (int i = 0; i < kPhotos; ++i) {
        const QImage picture = makePicture(i);
        const QString stem = QStringLiteral("%1/Orlune-%2").arg(folder).arg(1'700'000'000 + i * 60);
        if (i % 2) {
            picture.save(stem + QStringLiteral(".jpg"), "JPG", 90);
            continue;
        }
        const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
        const cv::Mat mat(bgra.height(), bgra.width(), CV_8UC4, const_cast<uchar*>(bgra.constBits()),
                          size_t(bgra.bytesPerLine()));
        QFile file(stem + QStringLiteral(".heic"));
        if (!file.open(QIODevice::WriteOnly) || !HeifEncoder::encode(mat, file)) qFatal("could not write a HEIF");
    }
}

ShellModels& shell() { return GalleryBenchHome::current().shell(); }

GalleryScreen::Models models() { return GalleryBenchHome::current().tabModels(); }

// The captures whose tiles lie in the tab's window, the hero's among them.
QList<GalleryItem> onScreen(GalleryScreen& tab) {
    QList<GalleryItem> shown;
    CaptureShelfView* view = tab.shelfView();
    QWidget* viewport = tab.scrollArea()->viewport();
    const QRect window(QPoint(0, 0), viewport->size());
    for (int row = 0; row < tab.controller().captures().rowCount(); ++row) {
        const QRect cell(view->mapTo(viewport, view->cellRect(row).topLeft()), view->cellRect(row).size());
        if (cell.intersects(window)) shown.append(tab.controller().captures().item(row));
    }
    return shown;
}

bool allShown(const ThumbnailCache& cache, const QList<GalleryItem>& items) {
    for (const GalleryItem& item : items)
        if (!cache.contains(item.url) && !cache.isFailed(item.url)) return false;
    return true;
}

// Untimed: every picture out of the cache, so each run starts cold.
void forgetAll() {
    for (const GalleryItem& item : shell().gallery.items()) shell().thumbnails.forget(item.url);
    QCoreApplication::processEvents();
}

// The first screen of a tab made with a cold cache: built, shown and painted,
// then painted again as the pictures arrive until the last one is drawn.
double tabFirstScreen(QList<GalleryItem>& shown) {
    ThumbnailCache& cache = shell().thumbnails;
    forgetAll();
    QElapsedTimer clock;
    clock.start();
    {
        GalleryScreen tab(models());
        tab.resize(kWindow);
        tab.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        tab.grab();
        shown = onScreen(tab);
        while (!allShown(cache, shown)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(tab.grab());
        const double elapsed = clock.nsecsElapsed() / 1e6;
        // Untimed: the tab's rescan lands before it goes.
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
        return elapsed;
    }
}

// The cache's loader alone on the same files, on a pool of the cache's size.
double loaderAlone(const QList<GalleryItem>& shown, QThreadPool& pool) {
    QElapsedTimer clock;
    clock.start();
    QList<QFuture<QImage>> loads;
    for (const GalleryItem& item : shown) loads.append(QtConcurrent::run(&pool, &ThumbnailCache::load, item.url, item.isVideo));
    for (QFuture<QImage>& load : loads) benchmark::DoNotOptimize(load.result());
    return clock.nsecsElapsed() / 1e6;
}

// Both in every iteration, one after the other, so a busy machine weighs on
// both alike; the iteration's time is the two together.
void BM_FirstScreenThumbnailsAgainstLoader(benchmark::State& state) {
    QThreadPool pool;
    // The cache's pool: half the processors, at least two.
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    QList<GalleryItem> shown;
    tabFirstScreen(shown);  // which files the first screen shows
    double tab = 0;
    double loader = 0;
    for (auto _ : state) {
        loader += loaderAlone(shown, pool);
        tab += tabFirstScreen(shown);
    }
    const double runs = double(state.iterations());
    state.counters["tab_ms"] = tab / runs;
    state.counters["loader_ms"] = loader / runs;
    state.counters["ratio"] = tab / loader;
    state.counters["pictures"] = double(shown.size());
    state.counters["threads"] = double(pool.maxThreadCount());
}
BENCHMARK(BM_FirstScreenThumbnailsAgainstLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    GalleryBenchHome home;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    home.open(writeCaptures);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.close();
    return 0;
}
