#pragma once

#include "platform/system/process_runner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>
#include <utility>
#include <vector>

class QProcess;

// A helper program of our own that answers requests on its standard input,
// one after another, and stays between them: started by the first request,
// ended by `stop` or the destructor. It runs at the idle policy (SCHED_IDLE,
// nice 19), so it never takes a processor from anything else. Each answer is
// an unsigned 32-bit length in the machine's order and that many bytes.
// Blocking; one thread at a time (the one that made it, or any thread once
// it was stopped).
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
    };

    explicit HelperProcess(Options options);
    ~HelperProcess();

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends `request` and gives the answer. A helper that crashes, hangs, exits
    // or answers beyond the limit is ended (the next request starts a new one).
    std::expected<QByteArray, ProcessError> ask(const QByteArray& request);

    // Ends the helper, if one runs: its memory goes back to the system.
    void stop();

    bool isRunning() const;

private:
    std::expected<void, ProcessError> start();
    std::expected<QByteArray, ProcessError> readAnswer();
    ProcessError endedWith();
    void kill();

    Options options_;
    std::unique_ptr<QProcess> process_;
};
