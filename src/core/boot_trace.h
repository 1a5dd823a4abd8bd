#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The boot trace: a small log, emptied at every launch, in which start-up
// steps and other notable events are written with the milliseconds since the
// first mark. A launch that hangs or crashes can be followed line by line.
// Any thread may mark.
namespace Boot {

// Empties the log and writes the launch header. Called first thing at start-up.
void begin();

// Appends one timed line. Never fails visibly. The line is in the file at
// once; during start-up it reaches the disk with the rest of the start-up.
void mark(const QString& text);

// The start-up has ended: its lines are brought to the disk in one sync, and
// every later mark asks for one of its own. Lines not marked as ended are
// synced ten seconds after launch, and at once by a crash.
void startupDone();

// Appends the line the first time this text is marked in the process and
// ignores it afterwards: for the first of an event that repeats. True when
// this call wrote it.
bool markOnce(const QString& text);

// Installs the handler for uncaught exceptions and for the fatal signals
// SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS and SIGTRAP.
void installCrashHandlers();

// Where the log lives, fixed on first use: "Tamsel-boot.log" in the state
// folder ($XDG_STATE_HOME/Tamsel), else in $XDG_RUNTIME_DIR. Empty when
// neither can be used; the trace then only goes to standard error when asked.
QString logPath();

// ---- Pieces of the above, exposed so they can be checked on their own. ----

// "[%6dms] text\n".
QByteArray formatLine(qint64 elapsedMs, const QString& text);

// Chooses the log file: in the application's state folder when it can be
// created and written, else in the runtime folder, else nowhere.
QString resolveLogPath(const QString& stateFolder, const QString& runtimeDir);

// The lines an uncaught exception leaves: its name and reason (or
// "no reason"), then at most twelve frames, each indented by four spaces.
QStringList uncaughtExceptionLines(const QString& name, const std::optional<QString>& reason,
                                   const QStringList& frames);

// "FATAL SIGNAL n\n" built into the given buffer without allocating; returns
// its length. Safe inside a signal handler.
std::size_t formatFatalSignalLine(int signalNumber, char* buffer, std::size_t capacity);

}  // namespace Boot
