#pragma once

#include "platform/system/process_runner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/types.h>

class QProcess;

// Why a helper gave no answer: the reason and, for one that exited by itself,
// the status it exited with (-1 otherwise), which the caller's protocol gives
// a meaning.
struct HelperError {
    ProcessError kind = ProcessError::failed;
    int exitStatus = -1;

    QString errorDescription() const;
};

// A helper program of our own that answers requests on its standard input,
// one after another, and stays between them: started by the first request,
// ended by `stop` or the destructor. In the background (the default) it runs
// at the idle policy (SCHED_IDLE, nice 19), so it never takes a processor from
// anything else; it leads a process group of its own: whatever it starts is ended with it. Each answer
// is an unsigned 32-bit length in the machine's order and that many bytes.
// The last lines it wrote on its standard error go to the log when it fails.
// Blocking; one thread at a time (the one that made it, or any thread once
// it was stopped), except `abandon`.
class HelperProcess {
public:
    struct Options {
        QString program;
        QStringList arguments;
        // Added to the helper's environment.
        std::vector<std::pair<QString, QString>> environment;
        // The longest answer taken; a longer one is a failure.
        qint64 answerLimit = 16 * 1024 * 1024;
        // How long a request may take before the helper is killed.
        std::chrono::milliseconds timeout{60'000};
        // At the idle policy. Such a helper waits for as long as every
        // processor is busy: off, it runs as the application does.
        bool background = true;
    };

    explicit HelperProcess(Options options);
    ~HelperProcess();

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends `request` and gives the answer. A helper that crashes, hangs, exits,
    // answers beyond the limit or before it took the request is ended (the
    // next request starts a new one).
    std::expected<QByteArray, HelperError> ask(const QByteArray& request);

    // Ends the helper, if one runs: its memory goes back to the system.
    void stop();

    // From any thread, at any time: kills the helper's process group at once
    // and refuses every later request (ProcessError::abandoned). A request
    // under way ends with that error within moments. For quitting.
    void abandon();

    bool isRunning() const;

private:
    std::expected<void, HelperError> start();
    std::expected<void, HelperError> send(const QByteArray& request);
    std::expected<QByteArray, HelperError> readAnswer();
    // The helper ended by itself: why, with what it said last.
    HelperError endedWith();
    // Ends the helper and its group now; `kind` is what the caller reports.
    HelperError killedFor(ProcessError kind, const char* why);
    void forget();
    void killGroup();
    // What the helper wrote on its standard error since the last look; the
    // last few lines are kept.
    void drainErrors();
    void logLastErrors();

    Options options_;
    std::unique_ptr<QProcess> process_;
    // The read end of the helper's standard error; -1 when none runs.
    int errors_ = -1;
    QByteArray lastErrors_;
    // The running helper's process group (its own id), for `abandon` on
    // another thread; 0 when none runs.
    std::mutex groupMutex_;
    pid_t group_ = 0;  // guarded by groupMutex_
    std::atomic<bool> abandoned_ = false;
};
