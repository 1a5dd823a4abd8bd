// The text is read in a helper process: its memory goes back to the system
// once the quiet time has passed, it runs at the idle policy, and a helper
// that crashes, hangs or answers nonsense is the reader's error, never ours.
#include "screen/capture_insight.h"
#include "screen/text_reader.h"
#include "support/child_processes.h"
#include "support/block_until.h"
#include "support/log_record.h"
#include "support/spin_until.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

const QDateTime kNow(QDate(2030, 1, 1), QTime(10, 0));

QImage pageWithLink(const QString& link) {
    QImage image(900, 160, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(32);
    painter.setFont(font);
    painter.drawText(QPoint(40, 90), "Visit " + link);
    return image;
}

// The resident size of a process, from /proc.
qint64 residentBytes(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The live helper processes this one started.
QList<pid_t> readerHelpers() { return runningChildrenNamed("orlune-reader"); }

constexpr qint64 kMiB = 1024 * 1024;

TEST(TextReaderProcess, TheEngineIsKeptInTheHelperUntilTheQuietTimeEndsIt) {
    auto rests = std::make_shared<std::atomic<int>>(0);
    CaptureInsight::Hooks hooks = CaptureInsight::systemHooks();
    hooks.clock = [] { return kNow; };
    hooks.rest = [rest = hooks.rest, rests] {
        rest();
        ++*rests;
    };
    hooks.quietTime = 300ms;
    CaptureInsight insight(std::move(hooks));
    const QString link = QStringLiteral("https://first.example.org");
    const QImage page = pageWithLink(link);

    insight.examine(QUuid::createUuid(), page, {});
    ASSERT_TRUE(spinUntil([&] { return !insight.findings().isEmpty(); }, 60s));
    EXPECT_EQ(insight.findings().front().url, QUrl(link));
    // The engine is kept for the next shot, in the helper, at the idle policy.
    const QList<pid_t> helpers = readerHelpers();
    if (rests->load() == 0) {
        ASSERT_EQ(helpers.size(), 1);
        const pid_t helper = helpers.front();
        EXPECT_GT(residentBytes(helper), 20 * kMiB) << "the engine is not in the helper";
        EXPECT_EQ(sched_getscheduler(helper), SCHED_IDLE);
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(helper)), 19);
    }

    ASSERT_TRUE(spinUntil([&] { return rests->load() == 1; }, 60s));
    EXPECT_TRUE(readerHelpers().isEmpty()) << "the helper outlived the quiet time";
}

TEST(TextReaderProcess, AHelperThatDiedBetweenShotsIsStartedAgain) {
    // Not in the background: a busy machine would hold an idle helper.
    TextReader::Options options;
    options.background = false;
    TextReader reader(options);
    const QString link = QStringLiteral("https://again.example.org");
    ASSERT_EQ(reader.readText(pageWithLink(link)), QStringLiteral("Visit ") + link);
    ASSERT_TRUE(reader.holdsEngine());
    const QList<pid_t> helpers = readerHelpers();
    ASSERT_EQ(helpers.size(), 1);
    ASSERT_EQ(::kill(helpers.front(), SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return readerHelpers().isEmpty(); }));
    EXPECT_EQ(reader.readText(pageWithLink(link)), QStringLiteral("Visit ") + link);
    reader.release();
    EXPECT_FALSE(reader.holdsEngine());
    EXPECT_TRUE(readerHelpers().isEmpty());
}

constexpr std::chrono::milliseconds kPatient = 30s;

TEST(TextReaderProcess, AFailingHelperIsTheReadersErrorAndTheNextReadingTriesAgain) {
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        TextReaderError expected;
        // Only a helper that hangs is waited out; the others end on their
        // own, which a busy machine may take seconds to get to.
        std::chrono::milliseconds timeout;
    } table[] = {
        {"missing", QStringLiteral("/nonexistent/orlune-reader"), {}, TextReaderError::unavailable, kPatient},
        {"crashes", QStringLiteral("/bin/sh"), {"-c", "kill -SEGV $$"}, TextReaderError::crashed, kPatient},
        {"hangs", QStringLiteral("/bin/sh"), {"-c", "exec sleep 60"}, TextReaderError::timedOut, 500ms},
        {"reads and hangs", QStringLiteral("/bin/sh"), {"-c", "exec cat > /dev/null"}, TextReaderError::timedOut,
         500ms},
        {"takes the request for nonsense", QStringLiteral("/bin/sh"), {"-c", "exit 2"}, TextReaderError::badRequest,
         kPatient},
        {"has no engine", QStringLiteral("/bin/sh"), {"-c", "exit 3"}, TextReaderError::noEngine, kPatient},
        {"exits", QStringLiteral("/bin/sh"), {"-c", "exit 7"}, TextReaderError::failed, kPatient},
        {"answers half", QStringLiteral("/bin/sh"), {"-c", "printf 'ab'"}, TextReaderError::failed, kPatient},
        {"answers too much", QStringLiteral("/bin/sh"), {"-c", "printf '\\377\\377\\377\\377'; exec sleep 60"},
         TextReaderError::failed, kPatient},
    };
    for (const auto& row : table) {
        TextReader reader({row.program, row.arguments, row.timeout});
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Small enough for the pipe: a helper that never reads is not a hang.
            QImage page(40, 20, QImage::Format_Grayscale8);
            page.fill(Qt::white);
            const auto read = reader.readText(page);
            ASSERT_FALSE(read.has_value()) << row.name;
            EXPECT_EQ(read.error(), row.expected) << row.name << ", attempt " << attempt;
            EXPECT_FALSE(reader.holdsEngine()) << row.name;
        }
        EXPECT_EQ(reader.read(pageWithLink(QStringLiteral("https://example.org"))), QString()) << row.name;
    }
}

TEST(TextReaderProcess, WhatTheHelperStartedEndsWithIt) {
    // It answers one reading of a 40 by 20 page (16 bytes of header, 800 of
    // grey), having started a child of its own, and ends when its input does.
    TextReader reader({QStringLiteral("/bin/sh"),
                       {"-c", "sleep 600 & head -c 816 > /dev/null; printf '\\002\\000\\000\\000ok'; cat > /dev/null"},
                       kPatient});
    QImage page(40, 20, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    ASSERT_EQ(reader.readText(page), QStringLiteral("ok"));
    const QList<pid_t> helpers = runningChildrenNamed("sh");
    ASSERT_EQ(helpers.size(), 1);
    const pid_t group = helpers.front();
    EXPECT_EQ(::getpgid(group), group) << "the helper leads a group of its own";
    ASSERT_TRUE(blockUntil([&] { return liveMembersOfGroup(group).size() >= 2; }));
    // As after the quiet time.
    reader.release();
    EXPECT_TRUE(blockUntil([&] { return liveMembersOfGroup(group).isEmpty(); }))
        << "the helper's child outlived it";
}

TEST(TextReaderProcess, TheHelpersLastComplaintsAreLogged) {
    LogRecord log;
    TextReader reader({QStringLiteral("/bin/sh"),
                       {"-c", "echo 'loading the engine' >&2; echo 'no language data for eng' >&2; exit 3"},
                       kPatient});
    QImage page(40, 20, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    const auto read = reader.readText(page);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), TextReaderError::noEngine);
    const QString said = log.of(QStringLiteral("com.renholt.tamsel.helper")).join(u'\n');
    EXPECT_TRUE(said.contains(QStringLiteral("no language data for eng"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("loading the engine"))) << qPrintable(said);
}

}  // namespace
