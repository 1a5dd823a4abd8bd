#include "platform/system/process_runner.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(processLog, "com.renholt.tamsel.process")

// A settings tool answers in milliseconds and a user's script in a moment;
// one that hangs must not hold the desktop's other commands for long.
constexpr int kRunTimeoutMs = 5000;

}  // namespace

QString errorDescription(ProcessError error) {
    switch (error) {
    case ProcessError::notStarted: return QStringLiteral("The program could not be started.");
    case ProcessError::timedOut: return QStringLiteral("The program did not finish in time.");
    case ProcessError::crashed: return QStringLiteral("The program crashed.");
    case ProcessError::abandoned: return QStringLiteral("The program was ended because the application is quitting.");
    case ProcessError::failed: break;
    }
    return QStringLiteral("The program reported a failure.");
}

QString SystemProcessRunner::findExecutable(const QString& name) const { return QStandardPaths::findExecutable(name); }

std::expected<QByteArray, ProcessError> SystemProcessRunner::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(kRunTimeoutMs)) {
        qCDebug(processLog) << "could not start" << program;
        return std::unexpected(ProcessError::notStarted);
    }
    if (!process.waitForFinished(kRunTimeoutMs)) {
        qCWarning(processLog) << program << "did not finish in time";
        process.kill();
        process.waitForFinished(kRunTimeoutMs);
        return std::unexpected(ProcessError::timedOut);
    }
    if (process.exitStatus() != QProcess::NormalExit) return std::unexpected(ProcessError::crashed);
    if (process.exitCode() != 0) return std::unexpected(ProcessError::failed);
    return process.readAllStandardOutput();
}

bool SystemProcessRunner::isTrustedUserExecutable(const QString& path) const {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) return false;
    if (info.st_uid != ::getuid()) return false;
    if ((info.st_mode & S_IXUSR) == 0) return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::expected<qint64, ProcessError> SystemProcessRunner::launch(const QString& program, const QStringList& arguments) {
    // QProcess starts a detached program through a double fork whose middle
    // process calls setsid(), so the program leads a new session and is
    // nobody's child here (no zombie is left to reap).
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(processLog) << "could not launch" << program;
        return std::unexpected(ProcessError::notStarted);
    }
    return pid;
}
