#include "library/trash.h"

#include "core/capture_file_naming.h"
#include "library/capture_admission.h"
#include "platform/directory_handle.h"
#include "platform/file_error.h"
#include "platform/no_replace_move.h"
#include "platform/safe_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcTrash, "com.renholt.tamsel.trash")

namespace {

const QString kSeparator = QStringLiteral("__");
constexpr int kMaxStoredNameAttempts = 99;
constexpr int kMaxPutBackCandidate = 98;

bool isVideoName(const QString& name) {
    const QStringView extension = CaptureAdmission::extensionOf(name);
    return CaptureAdmission::isMovieExtension(extension) ||
           extension.compare(QStringLiteral("m4v"), Qt::CaseInsensitive) == 0;
}

bool isDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

Trash::Trash(Clock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {}

QString Trash::directory() {
    const QString folder = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral(".Trash"));
    QDir().mkpath(folder);
    return folder;
}

QString Trash::storedName(qint64 seconds, const QString& fileName, int attempt) {
    const QString stamp = attempt <= 1 ? QString::number(seconds) : QStringLiteral("%1-%2").arg(seconds).arg(attempt);
    return stamp + kSeparator + fileName;
}

std::optional<Trash::ParsedName> Trash::parseStoredName(const QString& storedName) {
    const qsizetype split = storedName.indexOf(kSeparator);
    if (split < 0) return std::nullopt;
    QStringView stamp = QStringView(storedName).left(split);
    // A same-second clash carries "-<n>" after the seconds.
    const qsizetype dash = stamp.lastIndexOf(QLatin1Char('-'));
    if (dash > 0 && isDigits(stamp.mid(dash + 1))) stamp = stamp.left(dash);
    if (stamp.isEmpty() || !(stamp.front().isDigit() || stamp.front() == QLatin1Char('.'))) return std::nullopt;
    bool ok = false;
    const double seconds = stamp.toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    const QString originalName = storedName.mid(split + kSeparator.size());
    if (!SafeFileName::isBareName(originalName)) return std::nullopt;
    return ParsedName{QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC), originalName};
}

qint64 Trash::totalBytes() const {
    qint64 total = 0;
    for (const TrashEntry& entry : entries_) total += entry.bytes;
    return total;
}

QDateTime Trash::now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

std::expected<void, GalleryError> Trash::trash(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const qint64 seconds = now().toSecsSinceEpoch();
    const QDir folder(directory());
    std::expected<void, FileError> moved;
    for (int attempt = 1; attempt <= kMaxStoredNameAttempts; ++attempt) {
        const QString target = folder.filePath(storedName(seconds, name, attempt));
        moved = NoReplaceMove::move(filePath, target);
        if (moved) {
            refresh();
            return {};
        }
        if (!NoReplaceMove::isTargetTaken(target)) break;
    }
    const GalleryError error = GalleryError::trashFailed(moved.error().errorDescription());
    qCCritical(lcTrash, "%s", qUtf8Printable(error.errorDescription()));
    return std::unexpected(error);
}

void Trash::refresh() {
    const QString folder = directory();
    QList<TrashEntry> listed;
    const DirectoryHandle handle = openDirectory(folder);
    if (handle) {
        const int folderFd = ::dirfd(handle.get());
        while (const dirent* item = ::readdir(handle.get())) {
            const QString name = QFile::decodeName(item->d_name);
            if (name == QStringLiteral(".") || name == QStringLiteral("..")) continue;
            const auto parsed = parseStoredName(name);
            if (!parsed) continue;
            struct stat status {};
            const bool readable = ::fstatat(folderFd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
            listed.append(TrashEntry{name, folder + QLatin1Char('/') + name, parsed->originalName, parsed->deletedAt,
                                     isVideoName(name), readable ? qint64(status.st_size) : 0});
        }
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const TrashEntry& a, const TrashEntry& b) { return a.deletedAt > b.deletedAt; });
    if (listed == entries_) return;
    entries_ = std::move(listed);
    Q_EMIT entriesChanged();
}

std::expected<void, GalleryError> Trash::putBack(const TrashEntry& entry) {
    if (!SafeFileName::isBareName(entry.id) || !SafeFileName::isBareName(entry.originalName))
        return std::unexpected(GalleryError::notInTrash(entry.id));
    const QString source = QDir(directory()).filePath(entry.id);
    const auto moved = NoReplaceMove::moveToFreeName(source, CaptureFileNaming::outputDirectory(), entry.originalName,
                                                     kMaxPutBackCandidate);
    if (!moved) {
        // Names taken or refused are an answer, not a failure: only a move
        // that failed is logged.
        switch (moved.error().kind()) {
        case FileError::Kind::noFreeName: return std::unexpected(GalleryError::namesTaken(entry.originalName));
        case FileError::Kind::invalidName: return std::unexpected(GalleryError::nameRefused(entry.originalName));
        default: break;
        }
        const GalleryError error = GalleryError::putBackFailed(moved.error().errorDescription());
        qCCritical(lcTrash, "%s", qUtf8Printable(error.errorDescription()));
        return std::unexpected(error);
    }
    refresh();
    return {};
}

void Trash::removeStoredFile(const TrashEntry& entry) {
    // The path is rebuilt from the stored name, never taken from the entry's
    // url, and unlink(2) removes a link or file itself and refuses folders.
    if (!SafeFileName::isBareName(entry.id)) return;
    ::unlink(QFile::encodeName(QDir(directory()).filePath(entry.id)).constData());
}

void Trash::destroy(const TrashEntry& entry) {
    removeStoredFile(entry);
    refresh();
}

void Trash::empty() {
    for (const TrashEntry& entry : std::as_const(entries_)) removeStoredFile(entry);
    refresh();
}
