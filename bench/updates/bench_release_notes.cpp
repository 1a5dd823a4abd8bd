// The release notes' column built and laid out at the update sheet's width,
// for notes of every outsized kind against ordinary notes in the same run:
// whatever arrives, the column costs about what ordinary notes that fill its
// limits cost. Figures: time per column (build, lay out, draw once) and the
// widgets it holds. Target: every kind within 100 ms on a quiet machine.
//
//   bench_release_notes [benchmark flags]
#include "updates/notes_of_any_size.h"
#include "updates/sheets/release_notes_body.h"

#include <QApplication>
#include <QImage>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 440;

void buildColumn(benchmark::State& state, const QString& notes) {
    const QUrl page(QStringLiteral("https://github.com/renholt/tamsel/releases/tag/v2.0"));
    qsizetype widgets = 0;
    for (auto _ : state) {
        ReleaseNotesBody body(notes, page);
        body.setFixedWidth(kWidth);
        body.resize(kWidth, body.heightForWidth(kWidth) > 0 ? body.heightForWidth(kWidth) : body.sizeHint().height());
        QImage picture(body.size(), QImage::Format_ARGB32_Premultiplied);
        body.render(&picture);
        widgets = body.findChildren<QWidget*>().size();
        benchmark::DoNotOptimize(picture.bits());
    }
    state.counters["widgets"] = double(widgets);
    state.counters["notes_kB"] = double(notes.size()) / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("ordinary notes (reference)",
                                 [](benchmark::State& state) { buildColumn(state, NotesOfAnySize::mixed(2'000)); })
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, notes] : NotesOfAnySize::outsized()) {
        benchmark::RegisterBenchmark(name, [notes](benchmark::State& state) { buildColumn(state, notes); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
