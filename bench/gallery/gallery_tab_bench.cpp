// The gallery tab over 10,000 captures against a plain QListView in icon mode
// over a QStringListModel of the same names, measured in the same run: the
// first paint of the tab, a one-viewport scroll, and a one-file change
// against a one-row insert.
#include "gallery_bench_home.h"
#include "shell_models.h"

#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/gallery_screen.h"
#include "media/gstreamer/gst_runtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCaptures = 10'000;
const QSize kWindow(1200, 900);

// Small real photos (their thumbnails load), and a movie in five that cannot
// be read (its cell shows the failure symbol).
void writeCaptures(const QString& folder) {
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int i = 0; i < kCaptures; ++i) {
        const QString path = QStringLiteral("%1/Orlune-%2.%3").arg(folder).arg(1'700'000'000 + i).arg(i % 5 ? "jpg" : "mov");
        if (i % 5) {
            picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            picture.save(path, "JPG", 80);
            continue;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("x");
    }
}

ShellModels& shell() { return GalleryBenchHome::current().shell(); }

GalleryScreen::Models models() { return GalleryBenchHome::current().tabModels(); }

QStringList names() {
    QStringList list;
    for (const GalleryItem& item : shell().gallery.items()) list.append(QFileInfo(item.url).fileName());
    return list;
}

// What the event loop does before a window's next paint: the layouts asked
// for since are carried out (for the list view, that shows its scroll bar).
// Both views take them the same way, so neither paints less than a user sees.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

// Between runs, untimed: the rescan the tab started when shown lands, and
// thumbnails asked for arrive, so every run starts as a user's next visit
// does instead of behind a queue of earlier runs' work.
void drain(bool rescanned) {
    if (rescanned) {
        QEventLoop loop;
        QObject::connect(&shell().gallery, &Gallery::refreshed, &loop, &QEventLoop::quit);
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
}

// Shown, painted once and with every rescan and thumbnail landed: where the
// steady-state benchmarks start timing.
void showAtRest(QWidget& widget, bool rescanned) {
    widget.show();
    settle();
    widget.grab();
    drain(rescanned);
}

std::unique_ptr<QListView> referenceView(QStringListModel& model) {
    auto view = std::make_unique<QListView>();
    view->setViewMode(QListView::IconMode);
    view->setUniformItemSizes(true);
    view->setGridSize(QSize(270, 210));
    view->setModel(&model);
    view->resize(kWindow);
    return view;
}

void BM_TabFirstPaint(benchmark::State& state) {
    models();
    for (auto _ : state) {
        auto tab = std::make_unique<GalleryScreen>(models());
        tab->resize(kWindow);
        tab->show();
        settle();
        benchmark::DoNotOptimize(tab->grab());
        state.PauseTiming();
        drain(true);
        state.ResumeTiming();
        tab.reset();
    }
    if (shell().gallery.items().size() != kCaptures) state.SkipWithError("wrong number of captures");
}
BENCHMARK(BM_TabFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceFirstPaint(benchmark::State& state) {
    const QStringList list = names();
    for (auto _ : state) {
        auto model = std::make_unique<QStringListModel>(list);
        auto view = referenceView(*model);
        view->show();
        settle();
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        drain(false);
        state.ResumeTiming();
        view.reset();
        model.reset();
    }
}
BENCHMARK(BM_ReferenceFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TabScrollOneViewport(benchmark::State& state) {
    GalleryScreen tab(models());
    tab.resize(kWindow);
    showAtRest(tab, true);
    QScrollBar* bar = tab.scrollArea()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + tab.scrollArea()->viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        settle();
        benchmark::DoNotOptimize(tab.grab());
    }
}
BENCHMARK(BM_TabScrollOneViewport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceScrollOneViewport(benchmark::State& state) {
    QStringListModel model(names());
    auto view = referenceView(model);
    showAtRest(*view, false);
    QScrollBar* bar = view->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + view->viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        settle();
        benchmark::DoNotOptimize(view->grab());
    }
}
BENCHMARK(BM_ReferenceScrollOneViewport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TabOneFileChange(benchmark::State& state) {
    GalleryScreen tab(models());
    tab.resize(kWindow);
    showAtRest(tab, true);
    QList<GalleryItem> items = shell().gallery.items();
    for (auto _ : state) {
        items[0].bytes = items[0].bytes == 1 ? 2 : 1;
        tab.controller().captures().setItems(items);
        settle();
        benchmark::DoNotOptimize(tab.grab());
    }
}
BENCHMARK(BM_TabOneFileChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOneRowInsert(benchmark::State& state) {
    QStringListModel model(names());
    auto view = referenceView(model);
    showAtRest(*view, false);
    for (auto _ : state) {
        model.insertRows(0, 1);
        model.setData(model.index(0), QStringLiteral("Orlune-1.jpg"));
        settle();
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        model.removeRows(0, 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReferenceOneRowInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    GalleryBenchHome home;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    home.open(writeCaptures);  // the captures are written and listed before anything is timed
    // The application has GStreamer ready (its plug-in registry read) well
    // before a tab opens; the benchmark's fresh home would otherwise put a
    // whole registry scan into the first timed paint.
    Gst::ensureInitialized();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.close();
    return 0;
}
