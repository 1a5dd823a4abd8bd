/*
 * Runs the application as a child process and watches it from outside, through its merged output,
 * its boot log, /proc and signals. The environment given at construction serves the main child,
 * later launches and the search for the boot log alike. Waiting for text polls through spinUntil,
 * while waiting for the child's end blocks in QProcess; each wait has a time limit, so a hung
 * child does not hang the test.
 */
#include "support/launched_app.h"

#include "support/spin_until.h"

#include <QFile>

#include <algorithm>

#include <signal.h>

namespace {

constexpr int kStartLimitMs = 10'000;
constexpr int kEndLimitMs = 10'000;

}  // namespace

QProcessEnvironment LaunchedApp::testEnvironment(const QString& platform, const QString& busAddress) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!busAddress.isEmpty()) environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("CAMERA_VERBOSE"));
    return environment;
}

// The argument has been moved from when the body runs, so the process takes its environment from
// the member.
LaunchedApp::LaunchedApp(QProcessEnvironment environment) : environment_(std::move(environment)) {
    process_.setProcessEnvironment(environment_);
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

LaunchedApp::~LaunchedApp() { end(); }

bool LaunchedApp::start(const QStringList& arguments) {
    if (isRunning()) return false;
    output_.clear();
    process_.start(QStringLiteral(ORLUNE_EXECUTABLE), arguments);
    return process_.waitForStarted(kStartLimitMs);
}

int LaunchedApp::launchLater(const QStringList& arguments, std::chrono::milliseconds limit) const {
    QProcess later;
    later.setProcessEnvironment(environment_);
    later.start(QStringLiteral(ORLUNE_EXECUTABLE), arguments);
    // A program that could not be started lands here too, since waitForFinished is then false; the
    // kill has nothing to do.
    if (!later.waitForFinished(static_cast<int>(limit.count()))) {
        later.kill();
        later.waitForFinished(kEndLimitMs);
        return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

QString LaunchedApp::output() {
    // readAll hands over each byte once, so what it gives is added to the text kept so far.
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
}

bool LaunchedApp::waitForOutput(const QString& text, std::chrono::milliseconds limit) {
    return spinUntil([&] { return output().contains(text); }, limit);
}

QStringList LaunchedApp::bootLines() const {
    // An environment without a state folder of its own falls back to the test's.
    QString stateHome = environment_.value(QStringLiteral("XDG_STATE_HOME"));
    if (stateHome.isEmpty()) stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    QFile file(stateHome + QStringLiteral("/Tamsel/Tamsel-boot.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        // In the example "] " is found at 8, so the text starts at 10; a line without a time is
        // kept whole.
        const qsizetype close = line.indexOf("] ");  // "[   42ms] text": the text
        lines.append(QString::fromUtf8(close >= 0 ? line.mid(close + 2) : line));
    }
    return lines;
}

bool LaunchedApp::waitForBootLine(const QString& prefix, std::chrono::milliseconds limit) const {
    return spinUntil(
        [&] {
            const QStringList lines = bootLines();
            return std::ranges::any_of(lines, [&](const QString& line) { return line.startsWith(prefix); });
        },
        limit);
}

QString LaunchedApp::mappedFiles() const {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

bool LaunchedApp::sendSignal(int signal) {
    // The state is checked first because processId() is 0 without a child, and kill(0, …) would
    // signal the test's own process group.
    return process_.state() == QProcess::Running && ::kill(static_cast<pid_t>(process_.processId()), signal) == 0;
}

bool LaunchedApp::waitUntilEnded(std::chrono::milliseconds limit) {
    // waitForFinished returns false for a process that has already ended, so that case is answered
    // before it.
    return !isRunning() || process_.waitForFinished(static_cast<int>(limit.count()));
}

int LaunchedApp::waitForExit(std::chrono::milliseconds limit) {
    if (!waitUntilEnded(limit)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void LaunchedApp::kill() {
    if (!isRunning()) return;
    process_.kill();
    process_.waitForFinished(kEndLimitMs);
}

void LaunchedApp::end() {
    if (!isRunning()) return;
    process_.terminate();
    // At worst this takes both limits, about 20 s: one for the polite request and one inside kill.
    if (!process_.waitForFinished(kEndLimitMs)) kill();
}
