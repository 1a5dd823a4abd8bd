#include "platform/desktop/file_manager_reveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

constexpr qsizetype kKeptErrorBytes = 4096;

void report(const FileManagerReveal::Done& done, const std::expected<void, FileManagerError>& outcome) {
    if (done) done(outcome);
}

// The last line the opener wrote on its standard error, its own account of
// what failed.
QString lastLine(const QByteArray& output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

void openWithOpener(const QString& folder, FileManagerReveal::Done done) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        report(done, std::unexpected(FileManagerError{folder, QStringLiteral("xdg-open is not installed")}));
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
        if (said->size() > kKeptErrorBytes) said->remove(0, said->size() - kKeptErrorBytes);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, folder, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        report(done, std::unexpected(FileManagerError{folder, process->errorString()}));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, folder, done, said](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0) {
                             report(done, {});
                         } else {
                             said->append(process->readAllStandardError());
                             QString detail = lastLine(*said);
                             if (detail.isEmpty()) detail = QStringLiteral("xdg-open ended with status %1").arg(code);
                             report(done, std::unexpected(FileManagerError{folder, detail}));
                         }
                         process->deleteLater();
                     });
    process->start(opener, {QUrl::fromLocalFile(folder).toString()});
}

// Asks the file manager on the bus; where none answers, the opener.
void askFileManager(const QString& method, const QString& item, const QString& folder, FileManagerReveal::Done done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithOpener(folder, std::move(done));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(item).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, done = std::move(done)](QDBusPendingCallWatcher* answered) {
                         if (answered->isError()) {
                             openWithOpener(folder, done);
                         } else {
                             report(done, {});
                         }
                         answered->deleteLater();
                     });
}

}  // namespace

QString FileManagerError::errorDescription() const {
    return QCoreApplication::translate("FileManagerReveal", "No file manager could show the folder “%1” (%2).")
        .arg(folder, detail);
}

void FileManagerReveal::reveal(const QString& file, Done done) {
    askFileManager(QStringLiteral("ShowItems"), file, QFileInfo(file).absolutePath(), std::move(done));
}

void FileManagerReveal::showFolder(const QString& folder, Done done) {
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    askFileManager(QStringLiteral("ShowFolders"), absolute, absolute, std::move(done));
}
