/*
 * Tests the boot trace at two levels: its formatting and path functions are called directly, and
 * whole launches are judged by the log they leave. The process tests run a small helper program
 * with one action argument, wait for it to end, then read the log below XDG_STATE_HOME. Helper and
 * test must see the same value of that variable, which the child inherits. A launch replaces the
 * previous log, so a test has to read the file before it starts another child. The last test
 * launches the application itself and polls the log while it runs.
 */
#include "core/boot_trace.h"
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The variable is read at each call, so it must already be set when a test asks for the path.
QString stateLog() { return QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + QStringLiteral("/Tamsel/Tamsel-boot.log"); }

// A file that cannot be opened gives an empty list, just as an empty file does. Callers that index
// or call last() therefore rely on the child having written something.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Text that ends in a newline splits into one part too many: "a\nb\n" gives "a", "b" and "".
    // Only that last part is dropped, so blank lines in the middle still count.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Holds one of two endings: after a signal exitCode stays -1, after a normal exit signal is 0. A
// raised SIGSEGV gives {true, 11, -1}, a plain return from main {false, 0, 0}.
struct ChildResult {
    bool signalled = false;
    int signal = 0;
    int exitCode = -1;
};

// Runs the crash child with the test's environment and reports how it ended.
ChildResult runChild(const QStringList& arguments) {
    // The byte arrays own the argument text and must outlive the pointers in argv, which execv
    // needs as mutable strings closed by a null pointer. Everything is built before the fork, so
    // the child has nothing to allocate.
    std::vector<QByteArray> storage{QByteArray(BOOT_CRASH_CHILD)};
    for (const QString& argument : arguments) storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage) argv.push_back(item.data());
    argv.push_back(nullptr);

    // The child calls nothing but execv and _exit. If execv returns, it has failed, and _exit ends
    // the copy without running the test program's exit handlers or flushing its buffers a second
    // time; the parent then sees exit code 127.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildResult result;
    // WTERMSIG and WEXITSTATUS mean something only when the matching WIF test holds, hence the
    // guards.
    result.signalled = WIFSIGNALED(status);
    result.signal = result.signalled ? WTERMSIG(status) : 0;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The time is right-aligned to six places, so 42 gets four spaces in front. A longer number widens
// the bracket instead of being cut.
TEST(BootTraceFormat, LinesHaveTheBracketedElapsedTime) {
    const struct {
        qint64 elapsed;
        const char* text;
        const char* line;
    } cases[] = {
        {0, "=== Orlune launch ===", "[     0ms] === Orlune launch ===\n"},
        {42, "creating CaptureCore", "[    42ms] creating CaptureCore\n"},
        {999999, "six digits", "[999999ms] six digits\n"},
        {1234567, "seven digits", "[1234567ms] seven digits\n"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Boot::formatLine(row.elapsed, QString::fromUtf8(row.text)), QByteArray(row.line)) << row.text;
}

// The text goes into a buffer of the caller's, because a signal handler must not allocate: the
// signal may have struck inside malloc. The result is a length, here 16 with the newline, and the
// comparison uses it instead of looking for a terminating zero.
TEST(BootTraceFormat, FatalSignalLineNeedsNoAllocation) {
    char buffer[64];
    const std::size_t length = Boot::formatFatalSignalLine(11, buffer, sizeof buffer);
    EXPECT_EQ(QByteArray(buffer, static_cast<qsizetype>(length)), QByteArray("FATAL SIGNAL 11\n"));
    EXPECT_EQ(Boot::formatFatalSignalLine(6, buffer, 4), 0U) << "a buffer too small is left alone";
}

// Of thirty frames the first twelve are kept, which with the heading makes 13 lines, ending at
// "frame 11". A missing reason is spelled out as "no reason".
TEST(BootTraceFormat, UncaughtExceptionKeepsTwelveFrames) {
    QStringList frames;
    for (int index = 0; index < 30; ++index) frames << QStringLiteral("frame %1").arg(index);
    const QStringList lines = Boot::uncaughtExceptionLines(QStringLiteral("std::logic_error"), std::nullopt, frames);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("UNCAUGHT EXCEPTION: ")));
    EXPECT_EQ(lines.first(), QStringLiteral("UNCAUGHT EXCEPTION: std::logic_error \u2014 no reason"));
    EXPECT_EQ(lines[1], QStringLiteral("    frame 0"));
    EXPECT_EQ(lines.last(), QStringLiteral("    frame 11"));

    // Fewer frames than the limit are listed as they are, without padding.
    const QStringList few = Boot::uncaughtExceptionLines(QStringLiteral("E"), QStringLiteral("why"), {QStringLiteral("a")});
    EXPECT_EQ(few, (QStringList{QStringLiteral("UNCAUGHT EXCEPTION: E \u2014 why"), QStringLiteral("    a")}));
}

TEST(BootTraceLocation, FallsBackToTheRuntimeFolderNeverToTmp) {
    QTemporaryDir scratch;
    // A plain file where a folder is needed makes creating the folder fail for any user, even
    // root, which removing permissions would not.
    const QString blocked = scratch.filePath(QStringLiteral("state-is-a-file"));
    QFile(blocked).open(QIODevice::WriteOnly);
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);

    // Three cases: a state folder that does not exist yet is still used, a blocked one gives way
    // to the runtime folder, and with neither the path is empty.
    EXPECT_EQ(Boot::resolveLogPath(scratch.filePath(QStringLiteral("state/Tamsel")), runtime),
              scratch.filePath(QStringLiteral("state/Tamsel/Tamsel-boot.log")));
    EXPECT_EQ(Boot::resolveLogPath(blocked + QStringLiteral("/Tamsel"), runtime), runtime + QStringLiteral("/Tamsel-boot.log"));
    EXPECT_EQ(Boot::resolveLogPath(blocked + QStringLiteral("/Tamsel"), {}), QString());
}

// The child runs twice, yet six lines are expected: five of header and "child ready". Appending
// would leave twelve.
TEST(BootTraceProcess, LaunchHeaderStartsAtZeroAndReplacesTheLastLaunch) {
    ASSERT_EQ(runChild({}).exitCode, 0);
    ASSERT_EQ(runChild({}).exitCode, 0);
    const QStringList lines = readLines(stateLog());
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[     0ms] === Orlune launch ==="));
    const QRegularExpression timed(QStringLiteral("^\\[ *\\d+ms\\] "));
    EXPECT_TRUE(timed.match(lines[1]).hasMatch());
    // The process id is not known here, so the line's last word is taken from the line itself. The
    // check is that "] pid " stands directly before it.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] pid ") + lines[1].section(QLatin1Char(' '), -1)));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("] bundle /")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("] os ")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("] sandboxed false")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("] child ready")));
    EXPECT_EQ(QFileInfo(stateLog()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the trace is readable by its owner only";
}

TEST(BootTraceProcess, SandboxVariableIsReported) {
    // The value is empty on purpose: being set is what counts. It is unset right after the run,
    // since later children inherit this environment and the header test expects "sandboxed false".
    qputenv("APP_SANDBOX_CONTAINER_ID", "");
    runChild({});
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_TRUE(readLines(stateLog()).value(4).endsWith(QStringLiteral("] sandboxed true")));
}

// The child must still die of the signal after the line is written, so that its parent sees the
// true cause. The line carries no elapsed time, unlike those from mark.
TEST(BootTraceProcess, FatalSignalIsTheLastLine) {
    const ChildResult result = runChild({QStringLiteral("segv")});
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_EQ(readLines(stateLog()).last(), QStringLiteral("FATAL SIGNAL 11"));
}

// Two records follow each other: the exception with its frames, then the signal line, because
// ending in abort raises SIGABRT, which is 6.
TEST(BootTraceProcess, UncaughtExceptionIsNamedThenAborts) {
    const ChildResult result = runChild({QStringLiteral("throw")});
    EXPECT_EQ(result.signal, SIGABRT);
    const QStringList lines = readLines(stateLog());
    const auto exception = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("UNCAUGHT EXCEPTION: std::runtime_error \u2014 the disk is on fire"));
    });
    ASSERT_NE(exception, lines.end()) << lines.join(QLatin1Char('\n')).toStdString();
    // Five spaces follow the bracket: one after the time and four of the frame's indent. How many
    // frames there are depends on the build, so only the bounds are checked.
    const auto frames = std::count_if(exception + 1, lines.end(), [](const QString& line) { return line.contains(QStringLiteral("]     ")); });
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 12);
    EXPECT_EQ(lines.last(), QStringLiteral("FATAL SIGNAL 6"));
}

TEST(BootTraceProcess, ConcurrentMarksNeverInterleave) {
    ASSERT_EQ(runChild({QStringLiteral("marks"), QStringLiteral("8")}).exitCode, 0);
    const QStringList lines = readLines(stateLog());
    // The pattern is anchored at both ends, so a line cut short or mixed with another fails. A
    // single \d for the thread is enough for 0 to 7; ten or more threads would need a wider
    // pattern.
    const QRegularExpression whole(QStringLiteral("^\\[ *\\d+ms\\] thread \\d line \\d+ x{64}$"));
    int threadLines = 0;
    for (const QString& line : lines) {
        if (!line.contains(QStringLiteral("thread "))) continue;
        ++threadLines;
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
    }
    // The count catches lines that were lost or joined, which the pattern alone could miss.
    EXPECT_EQ(threadLines, 8 * 200);
}

// QProcess is used here because runChild does not capture standard error. The comparison covers
// order as well as content.
TEST(BootTraceProcess, VerboseCopiesEveryLineToStandardError) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CAMERA_VERBOSE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(BOOT_CRASH_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(10000));
    QStringList errorLines = QString::fromUtf8(child.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(errorLines, readLines(stateLog()));
}

// A start-up's lines are in the file at once, and reach the disk in one sync:
// when the start-up ends, or when a crash cuts it short.
TEST(BootTraceProcess, StartUpLinesAreSyncedOnceAtItsEndOrOnACrash) {
    const struct {
        const char* action;
        const char* lastLine;
        // Five header lines, one "child ready" and twenty steps make 26; the crash adds its signal
        // line for 27.
        qsizetype lineCount;  // the header, "child ready", twenty steps and what ends them
    } cases[] = {
        {"startup", "start-up step 19", 26},
        {"startup-segv", "FATAL SIGNAL 11", 27},
    };
    for (const auto& row : cases) {
        // A fresh folder for each row keeps one run's sync count out of the next.
        QTemporaryDir scratch;
        const QString counts = scratch.filePath(QStringLiteral("syncs"));
        qputenv("SYNC_COUNT_FILE", QFile::encodeName(counts));
        qputenv("LD_PRELOAD", SYNC_COUNTER);
        runChild({QString::fromUtf8(row.action)});
        // Both variables are cleared as soon as the child has ended, or later children would be
        // preloaded and counted too.
        qunsetenv("LD_PRELOAD");
        qunsetenv("SYNC_COUNT_FILE");

        const QStringList lines = readLines(stateLog());
        EXPECT_EQ(lines.size(), row.lineCount) << row.action << "\n" << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.value(lines.size() - 1).endsWith(QString::fromUtf8(row.lastLine))) << row.action;
        EXPECT_EQ(readLines(counts), QStringList{QStringLiteral("d")}) << row.action << ": one fdatasync in all";
    }
}

TEST(BootTraceProcess, ApplicationLaunchWritesTheTrace) {
    ASSERT_TRUE(writeLaunchSettings());
    LaunchedApp application(LaunchedApp::testEnvironment(QStringLiteral("offscreen")));
    ASSERT_TRUE(application.start());
    QStringList lines;
    // The result of the wait is ignored because lines keeps the last reading, and the checks after
    // the kill judge that.
    static_cast<void>(spinUntil(
        [&] {
            lines = readLines(stateLog());
            return lines.join(QLatin1Char('\n')).contains(QStringLiteral("window shown"));
        },
        std::chrono::seconds(5)));
    application.kill();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[     0ms] === Orlune launch ==="));
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("window shown")));
}

}  // namespace
