#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>

// Why a helper program did not do its part.
enum class ProcessError {
    notStarted,  // it could not be started (missing, not executable)
    timedOut,    // it did not finish in time and was killed
    crashed,     // a signal ended it
    failed,      // it exited with a status other than 0
    abandoned,   // it was ended before it finished because the application quits
};

// The sentence for each reason (for the log).
QString errorDescription(ProcessError error);

// Runs helper programs of the desktop (settings tools, the user's own
// scripts) as argument lists, never through a shell. The one seam through
// which the application starts other programs for their effect; tests put a
// recording fake in its place.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // The absolute path of an executable found on PATH; empty when there is none.
    virtual QString findExecutable(const QString& name) const = 0;
    // Runs the program to its end and gives what it printed on standard
    // output (standard error is discarded). It succeeded only when it exited
    // with status 0 within a few seconds; one that takes longer is killed.
    // Blocks the calling thread, so never call it on the main thread.
    virtual std::expected<QByteArray, ProcessError> run(const QString& program, const QStringList& arguments) = 0;
    // Whether the file is one the user may have us run: a regular file (not a
    // link) owned by the user, executable by them, and writable by nobody else.
    virtual bool isTrustedUserExecutable(const QString& path) const = 0;
    // Starts the program and lets it go: it runs in a session of its own,
    // with no terminal and its output discarded, and outlives this process.
    // Gives its process id.
    virtual std::expected<qint64, ProcessError> launch(const QString& program, const QStringList& arguments) = 0;
};

// The real runner, over QProcess.
class SystemProcessRunner final : public ProcessRunner {
public:
    QString findExecutable(const QString& name) const override;
    std::expected<QByteArray, ProcessError> run(const QString& program, const QStringList& arguments) override;
    bool isTrustedUserExecutable(const QString& path) const override;
    std::expected<qint64, ProcessError> launch(const QString& program, const QStringList& arguments) override;
};
