#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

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
    // output (standard error is discarded); none when it could not be started
    // or did not finish within a few seconds. The exit status is not looked at.
    virtual std::optional<QByteArray> read(const QString& program, const QStringList& arguments) = 0;
    // Starts the program and leaves it to run, its output discarded; a
    // failure to start is ignored.
    virtual void launch(const QString& program, const QStringList& arguments) = 0;
    // Whether the file is one the user may have us run: a regular file (not a
    // link) owned by the user, executable by them, and writable by nobody else.
    virtual bool isTrustedUserExecutable(const QString& path) const = 0;
};

// The real runner, over QProcess.
class SystemProcessRunner final : public ProcessRunner {
public:
    QString findExecutable(const QString& name) const override;
    std::optional<QByteArray> read(const QString& program, const QStringList& arguments) override;
    void launch(const QString& program, const QStringList& arguments) override;
    bool isTrustedUserExecutable(const QString& path) const override;
};
