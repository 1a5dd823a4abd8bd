#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

// SIGTERM (what a logout or a `kill` sends) and SIGHUP (the terminal or the
// session went away) as a Qt signal, so that the application ends as it does
// on Quit instead of like a crash. The handler only writes the signal's
// number into a pipe; the pipe is read on this object's thread, where
// `received` is emitted. One instance at a time takes the two signals over,
// and gives them back to their earlier handling when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up (logged):
    // the signals then end the process as before.
    bool isListening() const { return notifier_ != nullptr; }

Q_SIGNALS:
    // SIGTERM or SIGHUP arrived; once per arrival.
    void received(int signalNumber);

private:
    void readPending();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousHangUp_ {};
};
