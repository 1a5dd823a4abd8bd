#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

// The application itself, started as a child process by a test that needs the
// real program: its output (standard output and errors together) kept, and
// its end made sure of. Going, it asks a running application to quit
// (SIGTERM) and kills it if it lingers.
class LaunchedApp {
public:
    // The test's own environment (its home among it) for an application on
    // `platform` (offscreen, xcb, wayland), on the session bus at
    // `busAddress` when one is given, without the logging switches a
    // developer may have set, so its output is what the test expects.
    static QProcessEnvironment testEnvironment(const QString& platform, const QString& busAddress = {});

    explicit LaunchedApp(QProcessEnvironment environment);
    ~LaunchedApp();
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;

    // Starts the application (again, once an earlier start has ended), its
    // output from this start on; false when it did not start.
    bool start(const QStringList& arguments = {});
    // A later launch with `arguments` in the same environment, run to its end,
    // as a link or a second start hands its request over: its exit code, or
    // -1 when it crashed or did not end within `limit` (it is killed then).
    int launchLater(const QStringList& arguments,
                    std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }
    const QProcessEnvironment& environment() const { return environment_; }

    // All it has written since it started.
    QString output();
    // Runs the event loop until its output holds `text`.
    bool waitForOutput(const QString& text, std::chrono::milliseconds limit);
    // The lines of its boot trace so far (in the state folder of its
    // environment), each without its time.
    QStringList bootLines() const;
    // Runs the event loop until a line of the boot trace starts with `prefix`.
    bool waitForBootLine(const QString& prefix, std::chrono::milliseconds limit) const;
    // The files it has mapped now (its libraries among them).
    QString mappedFiles() const;

    // Sends it `signal` (SIGTERM, SIGHUP, …): false when it is not running.
    bool sendSignal(int signal);
    // Waits up to `limit` for it to end, however it ends: true once it has.
    bool waitUntilEnded(std::chrono::milliseconds limit);
    // Its exit code once it ends within `limit`; -1 when it crashed or still runs.
    int waitForExit(std::chrono::milliseconds limit);
    // Kills it, as a crash would end it, and waits until it is gone.
    void kill();

private:
    void end();

    QProcessEnvironment environment_;
    QProcess process_;
    QString output_;
};
