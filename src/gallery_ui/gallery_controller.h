#pragma once

#include "platform/desktop/file_manager_reveal.h"

#include "core/gallery_item.h"
#include "gallery_ui/gallery_shelf.h"
#include "library/gallery_error.h"
#include "library/trash.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class BackendClient;
class BatchExport;
class CaptureListModel;
class Gallery;
class MoviePlayer;
class PhotoLibrary;
class PhotosAlbums;
class PhotosBackend;
class Transcription;

// The gallery tab's state and actions, apart from any widget: the featured
// capture (and the player that plays it), the shelf on show, selection,
// the sheet asked for (the editor or the transcript), the message row with
// its 6 s wait, exporting the selection, revealing and sharing, and the
// delete, restore and empty-Recently-Deleted flows. It owns the tab's trash,
// photo albums, transcription, player, batch export and list of rows. What
// needs a window (a confirmation, a folder chooser) is asked through the
// hooks; the sheets and the share menu are announced and the widget answers.
// Made with the tab and gone with it, so a revisit starts afresh; work it
// started that must finish (a deletion, an export) outlives it. Main thread.
class GalleryController : public QObject {
    Q_OBJECT

public:
    using Shelf = GalleryShelf;

    struct Models {
        Gallery& gallery;
        PhotoLibrary& library;
        AppPreferences& preferences;
        PhotosBackend& photos;
        BackendClient& backend;
    };

    // A question that wants a yes before anything is deleted.
    struct Confirmation {
        enum class Kind { deleteOne, deleteSelection, emptyTrash };
        Kind kind = Kind::deleteOne;
        QString title;
        QString message;  // the explanation below the title; empty for none
        QString confirm;  // the destructive button's text
        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };

    // What the strip's header counts: the entries of the shelf on show and,
    // where their sizes are known, their total size.
    struct ShelfTotals {
        qsizetype count = 0;
        std::optional<qint64> bytes;
        friend bool operator==(const ShelfTotals&, const ShelfTotals&) = default;
    };

    using FolderChosen = std::function<void(const std::optional<QString>& folder)>;

    struct Hooks {
        // Recently Deleted's clock (tests fix it); the system clock when empty.
        Trash::Clock trashClock;
        // Asks where to export, starting in `startFolder`, and answers once
        // with the folder, or with nothing when cancelled. Empty: nothing is
        // exported.
        std::function<void(const QString& title, const QString& startFolder, FolderChosen chosen)> chooseFolder;
        // Puts the question and calls `confirmed` only on a yes. Empty:
        // nothing is deleted.
        std::function<void(const Confirmation& question, std::function<void()> confirmed)> confirm;
    };

    // How long a message stays: at least this, longer for a long one.
    static constexpr double kMessageSeconds = 6.0;
    static double readingSeconds(const QString& message);

    GalleryController(const Models& models, Hooks hooks, QObject* parent = nullptr);
    ~GalleryController() override;

    // View state; each has a change signal below carrying the new value.
    const std::optional<GalleryItem>& featured() const { return featured_; }
    const std::optional<GalleryItem>& editing() const { return editing_; }
    const std::optional<GalleryItem>& transcribing() const { return transcribing_; }
    const Shelf& shelf() const { return shelf_; }
    const QSet<QString>& selection() const { return selection_; }
    bool selecting() const { return selecting_; }
    const std::optional<QString>& exportMessage() const { return exportMessage_; }
    const ShelfTotals& shelfTotals() const { return shelfTotals_; }
    // An export this tab started runs, or its end has not been taken in yet
    // (message, selection ended): the selection bar shows its progress.
    bool exporting() const { return exporting_; }

    // What the tab owns.
    CaptureListModel& captures() const { return *captures_; }
    MoviePlayer& player() const { return *player_; }
    Transcription& transcription() const { return *transcription_; }
    PhotosAlbums& albums() const { return *albums_; }
    Trash& trash() const { return *trash_; }
    BatchExport& batch() const { return *batch_; }

    // The tab shown: the first show features the newest capture and asks for
    // a rescan once the first frame is out. Leaving closes the player and
    // drops the message at once.
    void appear();
    void leave();

    // Plays the featured movie. Its player opens only now, and closes when
    // another capture is featured or the tab is left.
    void playFeatured();

    // What the strip's controls do.
    void click(const GalleryItem& item);  // a tile or row clicked
    void toggle(const GalleryItem& item);
    void toggleSelecting();               // the Select/Done button
    void selectAll();
    void chooseShelf(const Shelf& shelf);  // a chip tapped; every tap reloads
    void setExportMessage(const std::optional<QString>& message);

    // The sheets: asking for one while one is on show does nothing.
    void edit(const GalleryItem& item);
    void transcribe(const GalleryItem& item);
    // The transcript sheet's rename: renames the clip and, only when that
    // worked, closes the sheet.
    std::expected<void, GalleryError> renameTranscribed(const QString& title);
    // The sheet on show closed (or could not be made).
    void closeSheet();

    void share(const QStringList& files);
    // The selected captures' files that the gallery lists, in its order.
    QStringList selectedFiles() const;
    // "Export…": asks for a folder, exports the selected photos there as
    // they are, shows the first file written, reports failures or skipped
    // videos, and ends selection mode. Cancelling keeps the selection.
    void exportSelection();
    // Where the export's folder chooser starts: the folder of the last
    // export while it exists, else the Pictures folder, else the home folder.
    QString exportStartFolder() const;
    void reveal(const GalleryItem& item);

    // The deletions, each after its confirmation: one capture, the
    // selection, everything in Recently Deleted.
    void askToDelete(const GalleryItem& item);
    void askToDeleteSelection();
    void askToEmptyTrash();
    // Recently Deleted's own buttons, which ask nothing: the file back where
    // it was (the gallery sees it by its folder watch), or gone for good.
    void putBack(const TrashEntry& entry);
    void destroy(const TrashEntry& entry);

Q_SIGNALS:
    void featuredChanged(const std::optional<GalleryItem>& featured);
    void editingChanged(const std::optional<GalleryItem>& editing);
    void transcribingChanged(const std::optional<GalleryItem>& transcribing);
    void shelfChanged(const GalleryShelf& shelf);
    void selectionChanged(const QSet<QString>& selection);
    void selectingChanged(bool selecting);
    void exportMessageChanged(const std::optional<QString>& message);
    void shelfTotalsChanged(const GalleryController::ShelfTotals& totals);
    void exportingChanged(bool exporting);
    // The gallery's list was taken in and differs from the last one.
    void capturesChanged(const QList<GalleryItem>& items);
    // Files to offer to share (never empty).
    void shareRequested(const QStringList& files);
    // The list emptied: questions still open no longer apply.
    void questionsWithdrawn();
    // A deletion's moves into Recently Deleted ended.
    void deletionFinished();

private:
    void takeList();
    void setFeatured(const std::optional<GalleryItem>& item);
    void setSelection(const QSet<QString>& selection, bool selecting);
    void setEditing(const std::optional<GalleryItem>& item);
    void setTranscribing(const std::optional<GalleryItem>& item);
    void updateExporting();
    void updateShelfTotals();
    void exportFinished(const QStringList& written);
    // Once the file manager answers: a failure puts where the folder is in
    // the message row, after what it said (but for `opening`, the notice
    // shown while the file manager was asked), for a full wait of its own; a
    // success takes away `opening` if it still shows.
    void tellWhetherShown(const QFuture<FileManagerReveal::Shown>& answer, const std::optional<QString>& opening);
    void ask(const Confirmation& question, std::function<void()> confirmed);
    void deleteItems(const QList<GalleryItem>& items, bool bulk);
    void deletionEnded(const QStringList& failed, bool bulk);
    bool deletesFromPhotos() const;

    Models models_;
    Hooks hooks_;
    // Shared with deletions under way, which outlive the tab.
    std::shared_ptr<Trash> trash_;
    std::unique_ptr<Transcription> transcription_;
    std::unique_ptr<PhotosAlbums> albums_;
    std::unique_ptr<MoviePlayer> player_;
    std::unique_ptr<BatchExport> batch_;
    std::unique_ptr<CaptureListModel> captures_;
    QTimer messageTimer_;

    std::optional<GalleryItem> featured_;
    std::optional<GalleryItem> editing_;
    std::optional<GalleryItem> transcribing_;
    Shelf shelf_ = Shelf::captures();
    QSet<QString> selection_;
    bool selecting_ = false;
    std::optional<QString> exportMessage_;
    ShelfTotals shelfTotals_;
    bool exporting_ = false;
    bool exportPending_ = false;  // a run this tab started has not been taken in yet
    bool appeared_ = false;
};
