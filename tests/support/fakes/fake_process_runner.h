#pragma once

#include "platform/process_runner.h"

#include <QMap>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

// A runner that starts nothing: it finds the executables it is told exist
// (under /usr/bin), answers reads from a table keyed by the argument list
// joined with spaces, and keeps every read and launch in order, each as
// "read <program> <arguments…>" or "run <program> <arguments…>".
class FakeProcessRunner final : public ProcessRunner {
public:
    QSet<QString> installed{QStringLiteral("gsettings"), QStringLiteral("xfconf-query")};
    QMap<QString, QByteArray> outputs;
    std::vector<QString> calls;
    // When set, a path is trusted only when it is listed here; otherwise the
    // real file checks decide.
    std::optional<QSet<QString>> trusted;

    QString findExecutable(const QString& name) const override {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    std::optional<QByteArray> read(const QString& program, const QStringList& arguments) override {
        calls.push_back(QStringLiteral("read ") + QStringList(QStringList{program} + arguments).join(u' '));
        return outputs.value(arguments.join(u' '));
    }
    void launch(const QString& program, const QStringList& arguments) override {
        calls.push_back(QStringLiteral("run ") + QStringList(QStringList{program} + arguments).join(u' '));
    }
    bool isTrustedUserExecutable(const QString& path) const override {
        if (trusted) return trusted->contains(path);
        return SystemProcessRunner().isTrustedUserExecutable(path);
    }
    std::vector<QString> take() { return std::exchange(calls, {}); }
};
