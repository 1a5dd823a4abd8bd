#include "library/gallery.h"

#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "library/capture_admission.h"
#include "library/gallery_scanner.h"
#include "library/trash.h"
#include "platform/files/file_error.h"
#include "platform/files/no_replace_move.h"
#include "platform/files/safe_file_name.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

Q_LOGGING_CATEGORY(lcGallery, "com.renholt.tamsel.gallery")

namespace {

constexpr int kMaxRenameCandidate = 98;
// The longest file name the file systems of Linux take, in bytes.
constexpr qsizetype kMostFileNameBytes = 255;

}  // namespace

Gallery::Gallery(FolderProvider customFolders, QObject* parent)
    : QObject(parent), customFolders_(std::move(customFolders)) {
    pending_.setSingleShot(true);
    pending_.setTimerType(Qt::PreciseTimer);
    connect(&pending_, &QTimer::timeout, this, [this] { refresh(); });
    scanPool_.setObjectName(QStringLiteral("orlune.gallery.scan"));
    scanPool_.setMaxThreadCount(1);
    connect(&scan_, &QFutureWatcher<QList<GalleryItem>>::finished, this, &Gallery::scanFinished);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &Gallery::scheduleRefresh);
    watch();
}

Gallery::~Gallery() {
    // Wait for a running scan here, while the watcher that reports it exists.
    scan_.disconnect(this);
    scanPool_.waitForDone();
}

QStringList Gallery::directories() const {
    QStringList folders = customFolders_ ? customFolders_() : QStringList();
    folders.append(CaptureFileNaming::outputDirectory());
    return GalleryScanner::distinctFolders(folders);
}

qint64 Gallery::totalBytes() const {
    qint64 total = 0;
    for (const GalleryItem& item : items_) total += item.bytes;
    return total;
}

void Gallery::watch() {
    // Only the folders of start-up are watched; a folder chosen later is read
    // by every refresh but does not trigger one.
    for (const QString& folder : directories())
        if (QFileInfo(folder).isDir()) watcher_.addPath(folder);
}

void Gallery::scheduleRefresh() { pending_.start(TimeScale::scaled(std::chrono::milliseconds(kDebounceMs))); }

QFuture<void> Gallery::refresh() {
    auto follower = std::make_shared<QPromise<void>>();
    follower->start();
    QFuture<void> refreshed = follower->future();
    afterRefresh_.append(std::move(follower));
    if (scan_.isRunning()) {
        rescanRequested_ = true;
    } else {
        startScan();
    }
    return refreshed;
}

void Gallery::startScan() {
    rescanRequested_ = false;
    editsAtScanStart_ = edits_;
    // The current list goes along so that the scan can share the paths of the
    // files still there, and hand the list itself back when nothing changed.
    scan_.setFuture(QtConcurrent::run(&scanPool_, [folders = directories(), previous = items_] {
        return GalleryScanner::scan(folders, previous);
    }));
}

void Gallery::scanFinished() {
    // A scan that began before a local change may list a file that has gone
    // since: read again rather than bring it back.
    if (rescanRequested_ || editsAtScanStart_ != edits_) {
        startScan();
        return;
    }
    QList<GalleryItem> scanned = scan_.result();
    const bool changed = scanned != items_;
    if (changed) {
        items_ = std::move(scanned);
        Q_EMIT itemsChanged();
    }
    const QList<std::shared_ptr<QPromise<void>>> followers = std::exchange(afterRefresh_, {});
    for (const auto& follower : followers) follower->finish();
    Q_EMIT refreshed();
}

void Gallery::removeListed(const QString& id) {
    const qsizetype before = items_.size();
    items_.removeIf([&](const GalleryItem& item) { return item.id() == id; });
    ++edits_;
    if (items_.size() != before) Q_EMIT itemsChanged();
}

std::expected<void, GalleryError> Gallery::remove(const GalleryItem& item, Trash* trash) {
    if (trash) {
        // A file the trash cannot take stays; the trash has logged why.
        if (auto trashed = trash->trash(item.url); !trashed) return trashed;
        removeListed(item.id());
        return {};
    }
    if (::unlink(QFile::encodeName(item.url).constData()) != 0) {
        const GalleryError error = GalleryError::deleteFailed(FileError::fromErrno(errno).errorDescription());
        qCCritical(lcGallery, "%s", qUtf8Printable(error.errorDescription()));
        return std::unexpected(error);
    }
    removeListed(item.id());
    return {};
}

std::expected<QString, GalleryError> Gallery::cleanedName(const GalleryItem& item, const QString& name) {
    QString cleaned = SafeFileName::withoutControlCharacters(name);
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cleaned.replace(separator, QLatin1Char('-'));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) return std::unexpected(GalleryError::nameRefused(name));
    if (cleaned.startsWith(QLatin1Char('.'))) return std::unexpected(GalleryError::nameHidden(cleaned));
    // The gallery lists only names with an admitted prefix: a capture
    // renamed from the app must stay in it.
    QString fileName = CaptureAdmission::admittedTitle(cleaned);
    // The view reads into the file name, which must outlive it.
    const QString currentName = QFileInfo(item.url).fileName();
    const QStringView extension = CaptureAdmission::extensionOf(currentName);
    if (!extension.isEmpty()) {
        fileName += QLatin1Char('.');
        fileName += extension;
    }
    if (QFile::encodeName(fileName).size() > kMostFileNameBytes) return std::unexpected(GalleryError::nameTooLong(cleaned));
    if (!SafeFileName::isBareName(fileName)) return std::unexpected(GalleryError::nameRefused(name));
    return fileName;
}

std::expected<void, GalleryError> Gallery::rename(const GalleryItem& item, const QString& name) {
    const std::expected<QString, GalleryError> first = cleanedName(item, name);
    if (!first) return std::unexpected(first.error());
    const auto moved =
        NoReplaceMove::moveToFreeName(item.url, QFileInfo(item.url).absolutePath(), *first, kMaxRenameCandidate);
    if (!moved) {
        // Names taken or refused are an answer, not a failure: only a move
        // that failed is logged.
        switch (moved.error().kind()) {
        case FileError::Kind::noFreeName: return std::unexpected(GalleryError::namesTaken(*first));
        // The first name fitted: a numbered one is longer.
        case FileError::Kind::invalidName: return std::unexpected(GalleryError::nameTooLong(name));
        default: break;
        }
        const GalleryError error = GalleryError::renameFailed(moved.error().errorDescription());
        qCCritical(lcGallery, "%s", qUtf8Printable(error.errorDescription()));
        return std::unexpected(error);
    }
    refresh();
    return {};
}
