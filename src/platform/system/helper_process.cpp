#include "platform/system/helper_process.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace {

Q_LOGGING_CATEGORY(helperLog, "com.renholt.tamsel.helper")

// A helper asked to end gets this long before it is killed.
constexpr int kEndGraceMs = 2000;
// The longest a wait runs before it looks at the helper's standard error and
// whether the helper was abandoned: what it says on standard error never fills
// the pipe and stops it, and what it says too early is noticed at once.
constexpr qint64 kLookMs = 50;
// What is kept of the helper's standard error, and how many lines of it the
// log gets.
constexpr qsizetype kErrorTail = 4096;
constexpr qsizetype kErrorLines = 5;
constexpr qsizetype kErrorLineLength = 200;
// At most this much of the standard error is read in one look, so a helper
// that writes there without end never holds the caller.
constexpr qsizetype kErrorsPerLook = 64 * 1024;

int nextLookMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, kLookMs));
}

}  // namespace

QString HelperError::errorDescription() const {
    if (kind != ProcessError::failed || exitStatus < 0) return ::errorDescription(kind);
    return QStringLiteral("The program reported a failure (status %1).").arg(exitStatus);
}

HelperProcess::HelperProcess(Options options) : options_(std::move(options)) {}

HelperProcess::~HelperProcess() { stop(); }

bool HelperProcess::isRunning() const { return process_ && process_->state() == QProcess::Running; }

std::expected<void, HelperError> HelperProcess::start() {
    std::array<int, 2> errorPipe{-1, -1};
    if (::pipe2(errorPipe.data(), O_CLOEXEC) != 0) {
        qCWarning(helperLog) << "no pipe for" << options_.program << "to report on";
        return std::unexpected(HelperError{ProcessError::notStarted});
    }
    ::fcntl(errorPipe[0], F_SETFL, ::fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : options_.environment) environment.insert(name, value);
    process->setProcessEnvironment(environment);
    // Its standard error is the pipe set up below, read only up to a tail.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProgram(options_.program);
    process->setArguments(options_.arguments);
    // In the child, before the program runs: async-signal-safe calls only.
    // A group of its own, so that what it starts ends with it.
    process->setChildProcessModifier([errorEnd = errorPipe[1], background = options_.background] {
        ::setpgid(0, 0);
        if (background) {
            const sched_param none{};
            ::sched_setscheduler(0, SCHED_IDLE, &none);
            ::setpriority(PRIO_PROCESS, 0, 19);
        }
        ::dup2(errorEnd, STDERR_FILENO);
    });
    process->start();
    const bool started = process->waitForStarted(static_cast<int>(options_.timeout.count()));
    ::close(errorPipe[1]);
    if (!started) {
        ::close(errorPipe[0]);
        qCWarning(helperLog) << "could not start" << options_.program;
        return std::unexpected(HelperError{ProcessError::notStarted});
    }
    process_ = std::move(process);
    errors_ = errorPipe[0];
    {
        const std::lock_guard lock(groupMutex_);
        group_ = static_cast<pid_t>(process_->processId());
    }
    // Abandoned while it started: `abandon` found no group to end.
    if (abandoned_) return std::unexpected(killedFor(ProcessError::abandoned, nullptr));
    return {};
}

void HelperProcess::killGroup() {
    const std::lock_guard lock(groupMutex_);
    if (group_ > 0) ::kill(-group_, SIGKILL);
}

void HelperProcess::forget() {
    {
        const std::lock_guard lock(groupMutex_);
        group_ = 0;
    }
    process_.reset();
    if (errors_ >= 0) ::close(errors_);
    errors_ = -1;
}

void HelperProcess::drainErrors() {
    if (errors_ < 0) return;
    std::array<char, 4096> chunk{};
    for (qsizetype taken = 0; taken < kErrorsPerLook;) {
        const ssize_t got = ::read(errors_, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        lastErrors_.append(chunk.data(), got);
        taken += got;
    }
    if (lastErrors_.size() > kErrorTail) lastErrors_ = lastErrors_.last(kErrorTail);
}

void HelperProcess::logLastErrors() {
    const QList<QByteArray> lines = lastErrors_.split('\n');
    QList<QByteArray> said;
    for (const QByteArray& line : lines) {
        if (!line.trimmed().isEmpty()) said.append(line.trimmed().left(kErrorLineLength));
    }
    for (const QByteArray& line : said.mid(std::max<qsizetype>(0, said.size() - kErrorLines)))
        qCWarning(helperLog).noquote() << options_.program << "said:" << QString::fromUtf8(line);
    lastErrors_.clear();
}

HelperError HelperProcess::endedWith() {
    const bool crashed = process_->exitStatus() != QProcess::NormalExit;
    const int status = process_->exitCode();
    // What it started ends with it.
    killGroup();
    if (abandoned_) {
        forget();
        return {ProcessError::abandoned};
    }
    qCWarning(helperLog) << options_.program << (crashed ? "crashed" : "ended with status") << status;
    drainErrors();
    logLastErrors();
    forget();
    if (crashed) return {ProcessError::crashed};
    return {ProcessError::failed, status};
}

HelperError HelperProcess::killedFor(ProcessError kind, const char* why) {
    if (abandoned_) kind = ProcessError::abandoned;
    if (kind != ProcessError::abandoned && why) qCWarning(helperLog) << options_.program << why;
    killGroup();
    process_->kill();
    process_->waitForFinished(kEndGraceMs);
    if (kind != ProcessError::abandoned) {
        drainErrors();
        logLastErrors();
    }
    forget();
    return {kind};
}

std::expected<void, HelperError> HelperProcess::send(const QByteArray& request) {
    process_->write(request);
    // The pipe takes the request as the helper reads it; a helper that stops
    // reading is one that hangs, and one that answers before it took the
    // whole request talks nonsense.
    const QDeadlineTimer deadline(options_.timeout);
    while (process_->bytesToWrite() > 0) {
        if (abandoned_) return std::unexpected(killedFor(ProcessError::abandoned, nullptr));
        if (process_->state() != QProcess::Running) return std::unexpected(endedWith());
        if (process_->bytesAvailable() > 0)
            return std::unexpected(killedFor(ProcessError::failed, "answered before it took its request"));
        if (deadline.hasExpired())
            return std::unexpected(killedFor(ProcessError::timedOut, "did not take its request in time"));
        process_->waitForBytesWritten(nextLookMs(deadline));
        drainErrors();
    }
    return {};
}

std::expected<QByteArray, HelperError> HelperProcess::readAnswer() {
    const QDeadlineTimer deadline(options_.timeout);
    auto waitFor = [&](qint64 bytes) -> std::expected<void, HelperError> {
        while (process_->bytesAvailable() < bytes) {
            if (abandoned_) return std::unexpected(killedFor(ProcessError::abandoned, nullptr));
            if (process_->state() != QProcess::Running) return std::unexpected(endedWith());
            if (deadline.hasExpired())
                return std::unexpected(killedFor(ProcessError::timedOut, "did not answer in time"));
            process_->waitForReadyRead(nextLookMs(deadline));
            drainErrors();
        }
        return {};
    };
    uint32_t length = 0;
    if (auto header = waitFor(sizeof length); !header) return std::unexpected(header.error());
    process_->read(reinterpret_cast<char*>(&length), sizeof length);
    if (length > options_.answerLimit) {
        qCWarning(helperLog) << options_.program << "answered" << length << "bytes, more than it may";
        return std::unexpected(killedFor(ProcessError::failed, nullptr));
    }
    if (auto body = waitFor(length); !body) return std::unexpected(body.error());
    return process_->read(length);
}

std::expected<QByteArray, HelperError> HelperProcess::ask(const QByteArray& request) {
    if (abandoned_) return std::unexpected(HelperError{ProcessError::abandoned});
    // A helper that died since its last answer (killed, out of memory) has
    // not been noticed yet: a look without waiting notices it.
    if (isRunning()) process_->waitForFinished(0);
    // More than it was asked for: what it says next would be taken for the
    // answer to this request.
    if (isRunning() && process_->bytesAvailable() > 0) killedFor(ProcessError::failed, "spoke out of turn");
    if (process_ && !isRunning()) {
        // What it started ends with it.
        killGroup();
        forget();
    }
    if (!process_) {
        if (auto started = start(); !started) return std::unexpected(started.error());
    }
    if (auto sent = send(request); !sent) return std::unexpected(sent.error());
    auto answer = readAnswer();
    drainErrors();
    return answer;
}

void HelperProcess::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        // The end of its input is the helper's sign to finish.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kEndGraceMs)) {
            killGroup();
            process_->kill();
            process_->waitForFinished(kEndGraceMs);
        }
    }
    // What it started ends with it.
    killGroup();
    drainErrors();
    forget();
}

void HelperProcess::abandon() {
    abandoned_ = true;
    killGroup();
}
