#pragma once

#include "core/gallery_item.h"
#include "library/gallery_error.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <expected>
#include <functional>
#include <memory>

class Trash;

// The live list of capture files in the capture folders, newest first. There
// is no index: every refresh rereads the folders (on a worker thread, so a big
// folder never freezes the window) and publishes the result on the main
// thread. The folders of start-up are watched; a burst of changes in them
// gives one refresh 0.3 s after the last change.
class Gallery final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<GalleryItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY itemsChanged)

public:
    // The screenshot and recording folders, in that order (from the settings
    // store); the output folder is always added after them. Empty when the
    // application has no settings store.
    using FolderProvider = std::function<QStringList()>;

    explicit Gallery(FolderProvider customFolders = {}, QObject* parent = nullptr);
    ~Gallery() override;

    const QList<GalleryItem>& items() const { return items_; }
    qint64 totalBytes() const;

    // The folders listed, in order, each resolved folder once. Recomputed on
    // every call.
    QStringList directories() const;

    // Starts a rescan; `items` is replaced in one assignment when it ends and
    // `refreshed` is emitted. A call while a scan runs makes one more scan
    // after it, so the last call always sees the folders as they are then.
    // The future finishes on the main thread once `items` reflects the
    // folders as they were at this call (for work that must follow the
    // refresh, such as publishing the widget snapshot); it is cancelled when
    // the gallery goes first. A scan cannot fail: a folder it cannot read
    // lists nothing, so there is no failure to carry.
    QFuture<void> refresh();

    // Moves the item's file into `trash`, or deletes it for good when no trash
    // is given. A file the trash cannot take is kept and stays listed: the
    // error is the trash's (trashFailed), or deleteFailed without a trash.
    std::expected<void, GalleryError> remove(const GalleryItem& item, Trash* trash);

    // Renames the file inside its folder after the title `name`: cleaned, put
    // after "Orlune " unless it begins with an admitted prefix (a renamed
    // capture stays listed), with the current extension, and numbered
    // " 2" … " 98" when taken. The error says why the file stayed:
    // nameRefused, nameHidden, nameTooLong, namesTaken or renameFailed.
    std::expected<void, GalleryError> rename(const GalleryItem& item, const QString& name);

    // The file name `rename` would aim for first, or why the title cannot
    // give one (nameRefused, nameHidden, nameTooLong). For the transcript
    // sheet, which says why before offering a title.
    static std::expected<QString, GalleryError> cleanedName(const GalleryItem& item, const QString& name);

    // Debounce interval for folder events, on the time scale.
    static constexpr int kDebounceMs = 300;

Q_SIGNALS:
    void itemsChanged();
    // Every finished scan, whether or not the list changed.
    void refreshed();

private:
    void watch();
    void scheduleRefresh();
    void startScan();
    void scanFinished();
    void removeListed(const QString& id);

    FolderProvider customFolders_;
    QList<GalleryItem> items_;
    QFileSystemWatcher watcher_;
    QTimer pending_;
    QThreadPool scanPool_;
    QFutureWatcher<QList<GalleryItem>> scan_;
    bool rescanRequested_ = false;
    QList<std::shared_ptr<QPromise<void>>> afterRefresh_;
    quint64 edits_ = 0;  // local changes to `items_`, so a scan that began before one is redone
    quint64 editsAtScanStart_ = 0;
};
