/*
 * Shows a file or folder in two stages and delivers the outcome through a future. ask creates the
 * shared promise, askFileManager calls the file manager over D-Bus, and openWithOpener runs
 * xdg-open when there is no bus or the call fails. The handlers hold shares of the promise, so it
 * outlives the function that made it. They run from the event loop, with their watcher and process
 * objects owned by the application object, which must therefore exist first.
 */
#include "platform/desktop/file_manager_reveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

constexpr qsizetype kKeptErrorBytes = 4096;

using FileManagerReveal::Shown;
// One answer, shared by the handlers that may give it; the first one given counts.
using Answer = std::shared_ptr<QPromise<Shown>>;

// Later answers are dropped because a finished promise takes no further result. The result must be
// added before finish(), which is what completes the future.
void report(const Answer& answer, const Shown& outcome) {
    if (answer->future().isFinished()) return;
    answer->addResult(outcome);
    answer->finish();
}

// The last line the opener wrote on its standard error, its own account of
// what failed.
QString lastLine(const QByteArray& output) {
    // Trimming first drops the closing newline, so "a\nb\n" gives "b". Blank output gives an empty
    // string, which the caller replaces with the exit status.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

void openWithOpener(const QString& folder, const Answer& answer) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        report(answer, std::unexpected(FileManagerError{folder, QStringLiteral("xdg-open is not installed")}));
        return;
    }
    // Owned by the application until it ends: the opener may wait for the
    // file manager it started. Only the end of what it writes on standard
    // error is kept, for its account of a failure.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    auto said = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, said] {
        said->append(process->readAllStandardError());
        // Drops the oldest bytes: at 5000 bytes the first 904 go and 4096 stay. The last line, the
        // one reported, is at the end that is kept.
        if (said->size() > kKeptErrorBytes) said->remove(0, said->size() - kKeptErrorBytes);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, folder, answer](QProcess::ProcessError error) {
        // Only a failed start is answered here, since QProcess emits no finished signal after it.
        // A crash also raises errorOccurred, but finished follows and reports it, so answering
        // here would lose the opener's own words.
        if (error != QProcess::FailedToStart) return;
        report(answer, std::unexpected(FileManagerError{folder, process->errorString()}));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, folder, answer, said](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0) {
                             report(answer, {});
                         } else {
                             // Picks up whatever was written but not yet delivered through
                             // readyReadStandardError.
                             said->append(process->readAllStandardError());
                             QString detail = lastLine(*said);
                             if (detail.isEmpty()) detail = QStringLiteral("xdg-open ended with status %1").arg(code);
                             report(answer, std::unexpected(FileManagerError{folder, detail}));
                         }
                         process->deleteLater();
                     });
    // Started only after the handlers are connected, so that an immediate failure to start still
    // reaches them.
    process->start(opener, {QUrl::fromLocalFile(folder).toString()});
}

// Asks the file manager on the bus; where none answers, the opener.
void askFileManager(const QString& method, const QString& item, const QString& folder, const Answer& answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithOpener(folder, answer);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    // The interface's methods take a list of URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(item).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, answer](QDBusPendingCallWatcher* answered) {
                         // Any D-Bus error leads to the opener, whether no file manager owns the
                         // name or one refused the call. The opener gets the folder, as it cannot
                         // select a file.
                         if (answered->isError()) {
                             openWithOpener(folder, answer);
                         } else {
                             report(answer, {});
                         }
                         answered->deleteLater();
                     });
}

}  // namespace

QString FileManagerError::errorDescription() const {
    return QCoreApplication::translate("FileManagerReveal", "No file manager could show the folder “%1” (%2).")
        .arg(folder, detail);
}

namespace {

// The future may already be finished on return: without a session bus and without xdg-open, the
// failure is reported before askFileManager comes back.
QFuture<Shown> ask(const QString& method, const QString& item, const QString& folder) {
    auto answer = std::make_shared<QPromise<Shown>>();
    answer->start();
    QFuture<Shown> future = answer->future();
    askFileManager(method, item, folder, answer);
    return future;
}

}  // namespace

QFuture<Shown> FileManagerReveal::reveal(const QString& file) {
    return ask(QStringLiteral("ShowItems"), file, QFileInfo(file).absolutePath());
}

QFuture<Shown> FileManagerReveal::showFolder(const QString& folder) {
    // Made absolute first, because a file URL built from a relative path would not lead to the
    // folder.
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    return ask(QStringLiteral("ShowFolders"), absolute, absolute);
}
