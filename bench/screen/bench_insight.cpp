// Reading a full-HD screenshot: the insight's reader (one Tesseract engine
// per thread) against the tesseract command on the same PNG, with the same
// language, engine and page layout. Both run with OMP_THREAD_LIMIT=1 on two
// CPUs (ORLUNE_BENCH_ALL_CPUS=1 keeps every CPU); the process sets the limit
// and starts itself again when it was not set. Both must read the same lines.
#include "../camera/movie/two_cpus.h"
#include "screen/text_reader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

void BM_ReaderFirstCall(benchmark::State& state) {
    QString text;
    for (auto _ : state) {
        // A new reader has no engine yet: this call loads it. Only the call is
        // timed, not the engine's teardown when the reader goes.
        double seconds = 0;
        std::thread fresh([&text, &seconds] {
            TextReader reader;
            const auto start = std::chrono::steady_clock::now();
            text = reader.read(screenshot());
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        fresh.join();
        state.SetIterationTime(seconds);
    }
    if (linesOf(text) != linesOf(readWithCommand())) state.SkipWithError("the reader and the command read differently");
    state.SetLabel(QStringLiteral("%1 lines").arg(linesOf(text).size()).toStdString());
}
BENCHMARK(BM_ReaderFirstCall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReaderWarm(benchmark::State& state) {
    TextReader reader;
    QString text = reader.read(screenshot());
    for (auto _ : state) text = reader.read(screenshot());
    if (linesOf(text) != linesOf(readWithCommand())) state.SkipWithError("the reader and the command read differently");
}
BENCHMARK(BM_ReaderWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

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
