// Quitting never waits for a reading: whatever the reader's helper is doing,
// SIGTERM or the insight going away ends the reading at once, and neither the
// helper nor anything it started is left running.
#include "platform/system/termination_signals.h"
#include "screen/capture_insight.h"
#include "support/block_until.h"
#include "support/child_processes.h"
#include "support/spin_until.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// How long ending may take, as a logout gives it.
constexpr auto kEndingBound = 3s;

// A large page: more than a pipe holds, so a helper that never reads holds
// the reading in its request. Its request is 360,016 bytes: a header of 16
// and 900 × 400 of grey, which the answering helpers read before they answer.
QImage largePage() {
    QImage page(900, 400, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    return page;
}

struct Helper {
    const char* name;
    // What it does after starting a child of its own that would outlive it;
    // it stays the shell, so that it is found by its name.
    const char* behaviour;
};

const Helper kHelpers[] = {
    {"never reads", "sleep 600"},
    {"reads and never answers", "cat > /dev/null"},
    // Sixteen bytes promised, two given.
    {"half an answer", "head -c 360016 > /dev/null; printf '\\020\\000\\000\\000ab'; sleep 600"},
    // A megabyte promised, given a few bytes at a time without end.
    {"endless answer",
     "head -c 360016 > /dev/null; printf '\\000\\000\\020\\000'; while :; do printf 'endless '; sleep 0.05; done"},
};

enum class Ending { sigterm, destroyed };

class ReaderShutdown : public testing::TestWithParam<std::tuple<Helper, Ending>> {
protected:
    // The helper script, named so that it can be found among this process's children.
    QString writeHelper(const Helper& helper) {
        const QString path = folder_.filePath(QStringLiteral("fake-reader"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 600 &\n");
        script.write(helper.behaviour);
        script.write("\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir folder_;
};

TEST_P(ReaderShutdown, EndsAtOnceAndLeavesNoHelper) {
    const auto& [helper, ending] = GetParam();
    ASSERT_TRUE(folder_.isValid());
    TextReader::Options reader;
    reader.program = writeHelper(helper);
    // The real reader's bound: a reading that hangs is given this long.
    reader.timeout = 120s;
    CaptureInsight::Hooks hooks = CaptureInsight::systemHooks(reader);
    hooks.clock = [] { return QDateTime(QDate(2030, 1, 1), QTime(10, 0)); };
    auto insight = std::make_unique<CaptureInsight>(std::move(hooks));

    insight->examine(QUuid::createUuid(), largePage(), {});
    // The reading is under way once the helper and its own child run.
    pid_t group = 0;
    ASSERT_TRUE(spinUntil([&] {
        const QList<pid_t> helpers = runningChildrenNamed("fake-reader");
        if (helpers.size() != 1) return false;
        group = helpers.front();
        return liveMembersOfGroup(group).size() >= 2;
    })) << helper.name;
    ASSERT_EQ(::getpgid(group), group) << "the helper leads a process group of its own";

    QElapsedTimer clock;
    if (ending == Ending::sigterm) {
        // As the application: SIGTERM arrives as a signal, and quitting lets
        // the insight go.
        TerminationSignals signals;
        ASSERT_TRUE(signals.isListening());
        QObject::connect(&signals, &TerminationSignals::received, [&] { insight.reset(); });
        clock.start();
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(spinUntil([&] { return insight == nullptr; }, 30s)) << helper.name;
    } else {
        clock.start();
        insight.reset();
    }
    const auto took = std::chrono::milliseconds(clock.elapsed());
    EXPECT_LT(took, kEndingBound) << helper.name;
    EXPECT_TRUE(blockUntil([&] { return liveMembersOfGroup(group).isEmpty(); }, 10s))
        << helper.name << ": the helper's process group outlived the reading";
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, ReaderShutdown, testing::Combine(testing::ValuesIn(kHelpers), testing::Values(Ending::sigterm, Ending::destroyed)),
    [](const testing::TestParamInfo<ReaderShutdown::ParamType>& info) {
        std::string name = std::get<0>(info.param).name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name + (std::get<1>(info.param) == Ending::sigterm ? "_sigterm" : "_destroyed");
    });

}  // namespace
