#include "platform/system/helper_process.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(helperLog, "com.renholt.tamsel.helper")

// A helper asked to end gets this long before it is killed.
constexpr int kEndGraceMs = 2000;

int remainingMs(const QDeadlineTimer& deadline) { return static_cast<int>(std::max<qint64>(0, deadline.remainingTime())); }

}  // namespace

HelperProcess::HelperProcess(Options options) : options_(std::move(options)) {}

HelperProcess::~HelperProcess() { stop(); }

bool HelperProcess::isRunning() const { return process_ && process_->state() == QProcess::Running; }

std::expected<void, ProcessError> HelperProcess::start() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : options_.environment) environment.insert(name, value);
    process->setProcessEnvironment(environment);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(options_.program);
    process->setArguments(options_.arguments);
    // In the child, before the program runs: async-signal-safe calls only.
    process->setChildProcessModifier([] {
        const sched_param none{};
        sched_setscheduler(0, SCHED_IDLE, &none);
        setpriority(PRIO_PROCESS, 0, 19);
    });
    process->start();
    if (!process->waitForStarted(static_cast<int>(options_.timeout.count()))) {
        qCWarning(helperLog) << "could not start" << options_.program;
        return std::unexpected(ProcessError::notStarted);
    }
    process_ = std::move(process);
    return {};
}

ProcessError HelperProcess::endedWith() {
    const bool crashed = process_->exitStatus() != QProcess::NormalExit;
    qCWarning(helperLog) << options_.program << (crashed ? "crashed" : "ended with status") << process_->exitCode();
    process_.reset();
    return crashed ? ProcessError::crashed : ProcessError::failed;
}

std::expected<QByteArray, ProcessError> HelperProcess::readAnswer() {
    const QDeadlineTimer deadline(options_.timeout);
    auto waitFor = [&](qint64 bytes) {
        while (process_->bytesAvailable() < bytes) {
            if (process_->state() != QProcess::Running) return false;
            if (deadline.hasExpired()) return false;
            process_->waitForReadyRead(remainingMs(deadline));
        }
        return true;
    };
    auto failure = [&]() -> ProcessError {
        if (process_->state() != QProcess::Running) return endedWith();
        qCWarning(helperLog) << options_.program << "did not answer in time";
        kill();
        return ProcessError::timedOut;
    };
    uint32_t length = 0;
    if (!waitFor(sizeof length)) return std::unexpected(failure());
    process_->read(reinterpret_cast<char*>(&length), sizeof length);
    if (length > options_.answerLimit) {
        qCWarning(helperLog) << options_.program << "answered" << length << "bytes, more than it may";
        kill();
        return std::unexpected(ProcessError::failed);
    }
    if (!waitFor(length)) return std::unexpected(failure());
    return process_->read(length);
}

std::expected<QByteArray, ProcessError> HelperProcess::ask(const QByteArray& request) {
    // A helper that died since its last answer (killed, out of memory) has
    // not been noticed yet: a look without waiting notices it.
    if (isRunning()) process_->waitForFinished(0);
    if (!isRunning()) {
        process_.reset();
        if (auto started = start(); !started) return std::unexpected(started.error());
    }
    process_->write(request);
    // The pipe takes the request as the helper reads it; a helper that stops
    // reading is one that hangs.
    const QDeadlineTimer deadline(options_.timeout);
    while (process_->bytesToWrite() > 0 && process_->state() == QProcess::Running && !deadline.hasExpired())
        process_->waitForBytesWritten(remainingMs(deadline));
    if (process_->bytesToWrite() > 0) {
        if (process_->state() != QProcess::Running) return std::unexpected(endedWith());
        qCWarning(helperLog) << options_.program << "did not take its request in time";
        kill();
        return std::unexpected(ProcessError::timedOut);
    }
    return readAnswer();
}

void HelperProcess::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        // The end of its input is the helper's sign to finish.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kEndGraceMs)) {
            process_->kill();
            process_->waitForFinished(kEndGraceMs);
        }
    }
    process_.reset();
}

void HelperProcess::kill() {
    process_->kill();
    process_->waitForFinished(kEndGraceMs);
    process_.reset();
}
