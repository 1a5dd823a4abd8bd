#include "platform/files/state_file.h"

#include <QFileDevice>
#include <QLoggingCategory>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

Q_LOGGING_CATEGORY(lcStateFile, "com.renholt.tamsel.files")

namespace {

// The system's reason when it left one, else the device's own words.
FileError failureOf(const QIODevice& device, int error) {
    if (error != 0) return FileError::fromErrno(error);
    const QString said = device.errorString();
    return FileError::failed(said.isEmpty() ? QStringLiteral("The file could not be written.") : said);
}

}  // namespace

namespace StateFile {

std::expected<void, FileError> writeThrough(QIODevice& device, QByteArrayView contents) {
    qsizetype done = 0;
    while (done < contents.size()) {
        errno = 0;
        const qint64 written = device.write(contents.data() + done, contents.size() - done);
        if (written <= 0) return std::unexpected(failureOf(device, errno));
        done += qsizetype(written);
    }
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file) return {};
    errno = 0;
    if (!file->flush()) return std::unexpected(failureOf(device, errno));
    // A file system that takes the bytes may still fail to store them (no
    // room for the blocks it delayed, an I/O error): only a sync tells.
    if (file->handle() >= 0 && ::fdatasync(file->handle()) != 0) return std::unexpected(FileError::fromErrno(errno));
    return {};
}

std::expected<void, FileError> write(const QString& path, QByteArrayView contents, Readers readers) {
    const auto failed = [&path](const FileError& error) {
        qCWarning(lcStateFile).noquote() << "Could not write" << path
                                         << "(" + error.errorDescription() + "); what it held is kept";
        return std::unexpected(error);
    };
    QSaveFile file(path);
    // Unbuffered: Qt would otherwise meet a full disk only in the flush
    // inside commit(), and then still put the short file in the old one's place.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(failureOf(file, errno));
    if (readers == Readers::ownerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        file.cancelWriting();
        return failed(FileError::fromErrno(error));
    }
    if (auto written = writeThrough(file, contents); !written) {
        file.cancelWriting();
        return failed(written.error());
    }
    errno = 0;
    if (!file.commit()) return failed(failureOf(file, errno));
    return {};
}

}  // namespace StateFile
