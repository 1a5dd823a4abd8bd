#include "library/trash.h"

#include "core/capture_file_naming.h"
#include "library/capture_admission.h"
#include "platform/files/file_error.h"
#include "platform/files/folder_handle.h"
#include "platform/files/no_replace_move.h"
#include "platform/files/safe_file_name.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcTrash, "com.renholt.tamsel.trash")

namespace {

const QString kSeparator = QStringLiteral("__");
constexpr int kMaxStoredNameAttempts = 99;
constexpr int kMaxPutBackCandidate = 98;
// Stamps are read within what a date can hold, so a damaged or hostile stamp
// ("1e300") cannot overflow the arithmetic that follows: 9999-12-31.
constexpr double kLatestStampSeconds = 253'402'300'799.0;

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
    if (!ok || std::isnan(seconds)) return std::nullopt;
    const QString originalName = storedName.mid(split + kSeparator.size());
    // The name the capture had on disk, a line break in it included.
    if (!SafeFileName::isEntryName(originalName)) return std::nullopt;
    const double clamped = std::clamp(seconds, 0.0, kLatestStampSeconds);
    return ParsedName{QDateTime::fromMSecsSinceEpoch(qint64(std::llround(clamped * 1000.0)), Qt::UTC), originalName};
}

qint64 Trash::totalBytes() const {
    qint64 total = 0;
    for (const TrashEntry& entry : entries_) total += entry.bytes;
    return total;
}

QDateTime Trash::now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

std::expected<FolderHandle, FileError> Trash::openFolder() {
    const QString folder = directory();
    auto opened = FolderHandle::open(folder);
    if (!opened && opened.error().kind() == FileError::Kind::linkRefused)
        qCWarning(lcTrash).noquote() << "Recently Deleted is not used:" << opened.error().errorDescription();
    return opened;
}

std::expected<void, GalleryError> Trash::trash(const QString& filePath) {
    assertMainThread();
    const QString name = QFileInfo(filePath).fileName();
    const qint64 seconds = now().toSecsSinceEpoch();
    // A trash folder that is a link would hand the capture to whatever it
    // points at; the capture stays where it is instead.
    if (auto checked = openFolder(); !checked && checked.error().kind() == FileError::Kind::linkRefused) {
        const GalleryError error = GalleryError::trashFailed(checked.error().errorDescription());
        qCCritical(lcTrash, "%s", qUtf8Printable(error.errorDescription()));
        return std::unexpected(error);
    }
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
    assertMainThread();
    QList<TrashEntry> listed;
    if (const auto folder = openFolder()) {
        const QString path = directory();
        for (const QByteArray& raw : folder->entryNames()) {
            // A name whose text would name another file is never listed, so
            // nothing can be put back or deleted in its place.
            const std::optional<QString> name = SafeFileName::decode(raw);
            if (!name) {
                qCWarning(lcTrash) << "Skipped a file whose name is not valid text:" << raw;
                continue;
            }
            const auto parsed = parseStoredName(*name);
            if (!parsed) continue;
            const auto status = folder->status(raw);
            listed.append(TrashEntry{*name, path + QLatin1Char('/') + *name, parsed->originalName, parsed->deletedAt,
                                     CaptureAdmission::isMovieFile(*name), status ? status->bytes : 0});
        }
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const TrashEntry& a, const TrashEntry& b) { return a.deletedAt > b.deletedAt; });
    setField(this, entries_, std::move(listed), &Trash::entriesChanged);
}

std::expected<void, GalleryError> Trash::putBack(const TrashEntry& entry) {
    assertMainThread();
    if (!SafeFileName::isEntryName(entry.id) || !SafeFileName::isEntryName(entry.originalName))
        return std::unexpected(GalleryError::notInTrash(entry.id));
    // Through a trash folder that is a link, the file would come from
    // whatever it points at.
    if (auto checked = openFolder(); !checked && checked.error().kind() == FileError::Kind::linkRefused)
        return std::unexpected(GalleryError::putBackFailed(checked.error().errorDescription()));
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

void Trash::removeStoredFiles(const QList<TrashEntry>& entries) {
    // Removed relative to the trash folder opened without following a link,
    // by the stored name (never the entry's url); a folder entry is refused
    // and a link is removed, not followed.
    const auto folder = openFolder();
    if (!folder) return;
    for (const TrashEntry& entry : entries) {
        if (!SafeFileName::isEntryName(entry.id)) continue;
        (void)folder->removeFile(QFile::encodeName(entry.id));
    }
}

void Trash::destroy(const TrashEntry& entry) {
    assertMainThread();
    removeStoredFiles({entry});
    refresh();
}

void Trash::empty() {
    assertMainThread();
    removeStoredFiles(entries_);
    refresh();
}
