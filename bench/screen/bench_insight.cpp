// Reading a full-HD screenshot as the application reads each shot: through
// its `CaptureInsight` with the system's reader, on the reading thread, from
// `examine` to the text read. The engine's lifecycle is the application's:
// a shot after the quiet time (a new insight, whose reader loads its engine)
// and a shot within it (the engine kept from the shot before). The reference
// is the tesseract command on the same PNG, with the same language, engine
// and page layout. Both run with OMP_THREAD_LIMIT=1 on two CPUs
// (ORLUNE_BENCH_ALL_CPUS=1 keeps every CPU); the process sets the limit and
// starts itself again when it was not set. Both must read the same lines.
// The memory of this process and its reader helper is printed before the
// first shot, while the engine is kept, and after the quiet time.
#include "../camera/movie/two_cpus.h"
#include "screen/capture_insight.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

QString pngPath;

const QImage& screenshot() {
    static const QImage image = [] {
        QImage made(1920, 1080, QImage::Format_ARGB32);
        made.fill(QColor(246, 246, 248));
        QPainter painter(&made);
        painter.fillRect(QRect(0, 0, 1920, 64), QColor(40, 44, 52));
        QFont font = painter.font();
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(40, 44), QStringLiteral("Release notes - Mail"));
        painter.setPen(Qt::black);
        const QStringList lines{
            QStringLiteral("Visit https://example.org/launch for the details"),
            QStringLiteral("Launch on 12 June 2031 at 14:30"),
            QStringLiteral("The team meets every Friday in room 4 to review the plan."),
            QStringLiteral("Bring your questions, your notes and a short summary."),
            QStringLiteral("Questions go to the list before Thursday evening."),
        };
        int y = 200;
        for (const QString& line : lines) {
            painter.drawText(QPoint(160, y), line);
            y += 70;
        }
        font.setPixelSize(22);
        painter.setFont(font);
        for (int i = 0; i < 6; ++i) {
            painter.drawText(QPoint(160, 620 + i * 50),
                             QStringLiteral("Item %1: the quarterly figures are attached to this message.").arg(i + 1));
        }
        return made;
    }();
    return image;
}

QStringList linesOf(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
    }
    return lines;
}

QString readWithCommand() {
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"), {pngPath, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng"),
                                                  QStringLiteral("--oem"), QStringLiteral("1"), QStringLiteral("--psm"),
                                                  QStringLiteral("3")});
    if (!tesseract.waitForFinished(120000) || tesseract.exitCode() != 0) return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

// The application's insight with its own reader and quiet time, telling the
// text each reading gave.
class Insight {
public:
    explicit Insight(std::chrono::milliseconds quietTime = CaptureInsight::kQuietTime) {
        CaptureInsight::Hooks hooks = CaptureInsight::systemHooks();
        hooks.quietTime = quietTime;
        hooks.rest = [this, rest = hooks.rest] {
            rest();
            ++rests_;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        };
        hooks.reader = [this, read = hooks.reader](const QImage& image) {
            QString text = read(image);
            {
                const std::lock_guard lock(mutex_);
                text_ = text;
            }
            ++reads_;
            // Wakes the interface thread, which waits for events.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            return text;
        };
        insight_ = std::make_unique<CaptureInsight>(std::move(hooks));
    }

    // From the shot handed over to its text read; the seconds it took.
    double read(const QImage& shot) {
        const int before = reads_.load();
        const auto start = std::chrono::steady_clock::now();
        insight_->examine(QUuid::createUuid(), shot, {});
        // Waits without spinning: the reading thread has the idle policy and
        // gets a processor only when nothing else wants one.
        while (reads_.load() == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    QString text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    void awaitRest() {
        while (rests_.load() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    std::mutex mutex_;
    QString text_;
    std::atomic<int> reads_ = 0;
    std::atomic<int> rests_ = 0;
    std::unique_ptr<CaptureInsight> insight_;
};

// Resident MiB of a process, from /proc.
double residentMiB(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Resident MiB of this process's children (the reader helper).
double childrenMiB() {
    double total = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == getpid()) total += residentMiB(entry.toLongLong());
    }
    return total;
}

// Memory before the first shot, while the engine is kept and after the quiet
// time: this process, and this process with its helper.
void BM_MemoryAroundTheReading(benchmark::State& state) {
    for (auto _ : state) {
        const double before = residentMiB(getpid());
        Insight insight(std::chrono::milliseconds(500));
        insight.read(screenshot());
        const double kept = residentMiB(getpid());
        const double helper = childrenMiB();
        insight.awaitRest();
        state.counters["before_MiB"] = before;
        state.counters["kept_MiB"] = kept;
        state.counters["kept_helper_MiB"] = helper;
        state.counters["after_MiB"] = residentMiB(getpid());
        state.counters["after_helper_MiB"] = childrenMiB();
    }
}
BENCHMARK(BM_MemoryAroundTheReading)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ShotAfterTheQuietTime(benchmark::State& state) {
    QString text;
    for (auto _ : state) {
        // A new insight's reader has no engine yet, as after a quiet minute:
        // this shot loads it. The engine's teardown is not timed.
        Insight insight;
        state.SetIterationTime(insight.read(screenshot()));
        text = insight.text();
    }
    if (linesOf(text) != linesOf(readWithCommand())) state.SkipWithError("the reader and the command read differently");
    state.SetLabel(QStringLiteral("%1 lines").arg(linesOf(text).size()).toStdString());
}
BENCHMARK(BM_ShotAfterTheQuietTime)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ShotWithinTheQuietTime(benchmark::State& state) {
    Insight insight;
    insight.read(screenshot());
    for (auto _ : state) state.SetIterationTime(insight.read(screenshot()));
    if (linesOf(insight.text()) != linesOf(readWithCommand()))
        state.SkipWithError("the reader and the command read differently");
}
BENCHMARK(BM_ShotWithinTheQuietTime)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TesseractCommand(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) {
        state.SkipWithError("the tesseract command is not installed (package tesseract-ocr, scripts/deps)");
        for (auto _ : state) {
        }
        return;
    }
    QString text;
    for (auto _ : state) text = readWithCommand();
    if (text.isEmpty()) state.SkipWithError("the command read nothing");
}
BENCHMARK(BM_TesseractCommand)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The OpenMP runtime reads its limit when it loads: set it, then start again.
    if (qEnvironmentVariable("OMP_THREAD_LIMIT") != u"1") {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_insight: could not start again");
        return 1;
    }
    pinToTwoCpus();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;
    pngPath = QDir(folder.path()).filePath(QStringLiteral("screenshot.png"));
    if (!screenshot().save(pngPath)) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
