// The link and date detectors on the texts a reading can give, and how long
// the main thread stands still while a shot's reading ends with such a text.
//
// Texts of 200,000 characters: prose (a dense terminal on a large screen),
// "1 1 1 …", "a_a_…", and a link followed by 40,000 ")". For each, ours is
// `CaptureInsight::findingsIn` (median of --runs); the reference is the
// text case-folded into a new string, one pass over every character: the
// ratio says how many such passes the detectors cost. Target: each ≤ 0.5 s.
//
// Then a `CaptureInsight` whose reader answers each of the four texts: the
// longest gap between two turns of the main loop from `examine` until the
// findings arrive (the main thread only takes them). Reference: the longest
// gap of the same loop left idle as long. Target: ≤ 50 ms. Exits with 1 when
// a target is missed.
//
//   build/bench/screen/bench_detectors [--runs=N]
#include "screen/capture_insight.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kLength = 200'000;
constexpr double kTextTargetSeconds = 0.5;
constexpr double kStallTargetMs = 50.0;
const QDateTime kNow(QDate(2030, 1, 1), QTime(10, 0));

int argument(int argc, char** argv, const char* name, int fallback) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return std::atoi(argv[i] + length + 1);
    }
    return fallback;
}

QString repeated(const QString& piece, qsizetype length) {
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length) text += piece;
    return text;
}

struct Text {
    const char* name;
    QString text;
};

std::vector<Text> texts() {
    return {
        {"prose", repeated(QStringLiteral("The quarterly review of the northern office went on for an hour, and "
                                          "nobody wrote down what was agreed about the budget or the schedule.\n"),
                           kLength)},
        {"1 1 1", repeated(QStringLiteral("1 "), kLength)},
        {"a_a_", repeated(QStringLiteral("a_"), kLength)},
        {"link ))))", QStringLiteral("https://example.org/launch") + QString(40'000, u')')},
    };
}

double seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

template <typename Work>
double medianSeconds(int runs, Work work) {
    std::vector<double> taken;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        taken.push_back(seconds(Clock::now() - start));
    }
    std::sort(taken.begin(), taken.end());
    return taken[taken.size() / 2];
}

// The longest gap between two turns of the main loop until `done` holds.
double longestStallMs(const std::function<bool()>& done, std::chrono::milliseconds atLeast) {
    const auto start = Clock::now();
    auto last = start;
    double longest = 0;
    while (!done() || Clock::now() - start < atLeast) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (now - start > std::chrono::seconds(60)) break;
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, argument(argc, argv, "--runs", 5));
    bool missed = false;

    std::printf("%-12s %12s %14s %8s %s\n", "text", "findingsIn s", "case-fold s", "ratio", "target");
    for (const Text& text : texts()) {
        volatile qsizetype sink = 0;
        const double ours = medianSeconds(runs, [&] { sink = CaptureInsight::findingsIn(text.text, kNow).size(); });
        const double reference = medianSeconds(runs, [&] { sink = text.text.toCaseFolded().size(); });
        const bool met = ours <= kTextTargetSeconds;
        missed = missed || !met;
        std::printf("%-12s %12.4f %14.4f %8.1f ≤ %.1f s %s\n", text.name, ours, reference, ours / reference,
                    kTextTargetSeconds, met ? "met" : "MISSED");
    }

    std::printf("\n%-12s %18s %18s %s\n", "answer", "main-thread ms", "idle loop ms", "target");
    for (const Text& text : texts()) {
        CaptureInsight::Hooks hooks;
        hooks.clock = [] { return kNow; };
        hooks.reader = [answer = text.text](const QImage&) { return answer; };
        hooks.rest = [] {};
        CaptureInsight insight(std::move(hooks));
        QImage shot(64, 64, QImage::Format_ARGB32);
        shot.fill(Qt::white);
        // A finding first, so that the reading's own (none or the same) is told apart by its arrival.
        bool arrived = false;
        QObject::connect(&insight, &ShotExamining::findingsChanged, [&] { arrived = true; });
        insight.setFindings({ShotFinding::linkFinding(QUrl(QStringLiteral("https://placeholder.invalid")))});
        arrived = false;
        QElapsedTimer reading;
        reading.start();
        insight.examine(QUuid::createUuid(), shot, {});
        // The reading ends when its findings are taken; texts without any
        // leave them as they were, so the loop then runs as long as the
        // slowest detector pass took, and a little more.
        const double stall = longestStallMs([&] { return arrived; }, std::chrono::milliseconds(1500));
        const double idle = longestStallMs([] { return true; }, std::chrono::milliseconds(1500));
        const bool met = stall <= kStallTargetMs;
        missed = missed || !met;
        std::printf("%-12s %18.2f %18.2f ≤ %.0f ms %s\n", text.name, stall, idle, kStallTargetMs,
                    met ? "met" : "MISSED");
    }
    return missed ? 1 : 0;
}
