/*
 * Carries SIGTERM and SIGHUP out of signal context through a pipe. noteSignal() writes one byte
 * per signal to the descriptor in pipeWriteEnd; the notifier then wakes readPending(), which emits
 * received(). pipeWriteEnd is shared by the whole process and doubles as the ownership mark: the
 * instance that swaps it from -1 holds the signals until its destructor, or a failed setup, puts
 * -1 back.
 */
#include "platform/system/termination_signals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTermination, "com.renholt.tamsel.app")

namespace {

// The pipe the handler writes to; -1 while nobody listens.
std::atomic<int> pipeWriteEnd{-1};

extern "C" void noteSignal(int signalNumber) {
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    const int fd = pipeWriteEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    // The interrupted code may be about to look at errno after its own failed call, so what
    // write() left there must not show.
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2] = {-1, -1};
    // Non-blocking matters at both ends: a full pipe must not stall the handler, and an empty one
    // must not stall readPending().
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcTermination, "SIGTERM and SIGHUP cannot be handled: %s", std::strerror(errno));
        return;
    }
    int expected = -1;
    if (!pipeWriteEnd.compare_exchange_strong(expected, ends[1])) {
        qCWarning(lcTermination, "SIGTERM and SIGHUP are already handled");
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls such as read() resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &previousTerm_) != 0 || ::sigaction(SIGHUP, &action, &previousHangUp_) != 0) {
        qCWarning(lcTermination, "SIGTERM and SIGHUP cannot be handled: %s", std::strerror(errno));
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        pipeWriteEnd = -1;
        ::close(readEnd_);
        ::close(writeEnd_);
        readEnd_ = writeEnd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals() {
    // A notifier exists only after a complete setup. The earlier handlers go back first and the
    // ends are closed last, otherwise noteSignal() could write to a descriptor number already
    // reused.
    if (!notifier_) return;
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGHUP, &previousHangUp_, nullptr);
    pipeWriteEnd = -1;
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void TerminationSignals::readPending() {
    unsigned char bytes[16];
    // Reads until the pipe is drained, when read() returns -1; 16 is only the batch size.
    for (;;) {
        const ssize_t count = ::read(readEnd_, bytes, sizeof bytes);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            const int signalNumber = bytes[i];
            qCInfo(lcTermination, "%s received: the application ends once what it records is saved",
                   signalNumber == SIGTERM ? "SIGTERM" : signalNumber == SIGHUP ? "SIGHUP" : "A signal");
            Q_EMIT received(signalNumber);
        }
    }
}
