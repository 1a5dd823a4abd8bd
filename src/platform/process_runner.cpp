/*
 * Starts helper programs through QProcess, either waiting for their output with a time limit or
 * detached, and checks a file's owner and mode bits.
 */
#include "platform/process_runner.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(processLog, "com.renholt.tamsel.process")

// A settings tool answers in milliseconds; one that hangs must not hold the
// window for long.
constexpr int kReadTimeoutMs = 3000;

}  // namespace

QString SystemProcessRunner::findExecutable(const QString& name) const { return QStandardPaths::findExecutable(name); }

std::optional<QByteArray> SystemProcessRunner::read(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    // Each wait has its own limit, so a call may take about three times kReadTimeoutMs: starting,
    // finishing, and ending after the kill.
    if (!process.waitForStarted(kReadTimeoutMs)) {
        qCDebug(processLog) << "could not start" << program;
        return std::nullopt;
    }
    if (!process.waitForFinished(kReadTimeoutMs)) {
        qCWarning(processLog) << program << "did not finish in time";
        process.kill();
        // Lets the killed child be collected before the QProcess is destroyed.
        process.waitForFinished(kReadTimeoutMs);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

void SystemProcessRunner::launch(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached, the program outlives this local QProcess.
    if (!process.startDetached()) qCDebug(processLog) << "could not start" << program;
}

bool SystemProcessRunner::isTrustedUserExecutable(const QString& path) const {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    // lstat() describes a link itself, so a symbolic link fails the regular-file test below.
    if (::lstat(encoded.constData(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) return false;
    if (info.st_uid != ::getuid()) return false;
    if ((info.st_mode & S_IXUSR) == 0) return false;
    // Mode 0755 leaves no bit of 0022 and passes; 0775 leaves 0020 and is refused.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
