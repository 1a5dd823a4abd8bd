#pragma once

#include "platform/system/process_runner.h"

#include <QMap>
#include <QSet>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A runner that starts nothing: it finds the executables it is told exist
// (under /usr/bin), answers from a table keyed by the argument list joined
// with spaces, and keeps every call in order as "<program> <arguments…>",
// with the thread that made it. A call can be made to fail, or to hang until
// the test lets it go: then it ends as a program killed for taking too long,
// or, when told, as if it had only been slow.
// The tables are set while no command runs; the calls are read from any thread.
class FakeProcessRunner final : public ProcessRunner {
public:
    QSet<QString> installed{QStringLiteral("gsettings"), QStringLiteral("xfconf-query")};
    QMap<QString, QByteArray> outputs;
    // Calls whose text contains one of these end with this error.
    QMap<QString, ProcessError> failures;
    // When set, a path is trusted only when it is listed here; otherwise the
    // real file checks decide.
    std::optional<QSet<QString>> trusted;

    QString findExecutable(const QString& name) const override {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }

    std::expected<QByteArray, ProcessError> run(const QString& program, const QStringList& arguments) override {
        const QString call = QStringList(QStringList{program} + arguments).join(u' ');
        std::unique_lock lock(mutex_);
        calls_.push_back(call);
        threads_.push_back(QThread::currentThread());
        changed_.notify_all();
        if (!hang_.isEmpty() && call.contains(hang_)) {
            ++held_;
            // Bounded as the real runner is, so a test that fails while a call
            // is held still ends.
            changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
            --held_;
            if (hangTimesOut_) return std::unexpected(ProcessError::timedOut);
        }
        for (auto failure = failures.cbegin(); failure != failures.cend(); ++failure) {
            if (call.contains(failure.key())) return std::unexpected(failure.value());
        }
        return outputs.value(arguments.join(u' '));
    }

    bool isTrustedUserExecutable(const QString& path) const override {
        if (trusted) return trusted->contains(path);
        return SystemProcessRunner().isTrustedUserExecutable(path);
    }

    // Recorded like run(); nothing starts.
    std::expected<qint64, ProcessError> launch(const QString& program, const QStringList& arguments) override {
        const QString call = QStringList(QStringList{program} + arguments).join(u' ');
        const std::lock_guard lock(mutex_);
        calls_.push_back(call);
        threads_.push_back(QThread::currentThread());
        for (auto failure = failures.cbegin(); failure != failures.cend(); ++failure) {
            if (call.contains(failure.key())) return std::unexpected(failure.value());
        }
        return 0;
    }

    // The calls so far, forgotten here.
    std::vector<QString> take() {
        const std::lock_guard lock(mutex_);
        threads_.clear();
        return std::exchange(calls_, {});
    }
    // The threads the calls not yet taken were made on.
    std::vector<QThread*> callingThreads() const {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

    // Calls whose text contains `part` wait until release(); then they time
    // out, or carry on as usual.
    void hangOn(const QString& part, bool timesOut = true) {
        const std::lock_guard lock(mutex_);
        hang_ = part;
        hangTimesOut_ = timesOut;
        released_ = false;
    }
    // Whether a call is waiting now.
    bool isHolding() const {
        const std::lock_guard lock(mutex_);
        return held_ > 0;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
            hang_.clear();
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<QString> calls_;
    std::vector<QThread*> threads_;
    QString hang_;
    bool hangTimesOut_ = true;
    bool released_ = false;
    int held_ = 0;
};
