#pragma once

#include "core/gallery_item.h"
#include "gallery_ui/gallery_shelf.h"
#include "library/photos_albums.h"
#include "library/trash.h"
#include "ui/async_thumbnail.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class BatchExport;
class CaptureCoordinator;
class CaptureListModel;
class CaptureShelfView;
class DeletedShelf;
class Gallery;
class HeroCard;
class LayoutToggle;
class MoviePlayer;
class OrluneState;
class PhotoLibrary;
class PhotosBackend;
class PhotosShelf;

class QLabel;
class QMenu;

class CapsuleButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SelectionBar;
class ShelfPicker;
class ThumbnailCache;
class Transcription;

// The gallery tab: the featured capture large in the hero above the strip of
// every capture (a grid or a list), the Recently Deleted and hidden-photo
// shelves, selection, sharing, revealing, deleting and restoring captures,
// and the way into the editor and the transcript sheet. Made anew on every
// visit to the tab, with its own trash, photo albums, transcription and
// player; only the layout setting outlives it.
class GalleryScreen : public QWidget {
    Q_OBJECT

public:
    using Shelf = GalleryShelf;
    // Makes the editor sheet of a capture (the editor sits beside the
    // gallery, so the application hands in the way to make it).
    using EditorFactory = std::function<QDialog*(const GalleryItem& item, QWidget* parent)>;
    using FolderChosen = std::function<void(const std::optional<QString>& folder)>;
    using FolderChooser = std::function<void(QWidget* parent, const QString& title, FolderChosen chosen)>;

    struct Models {
        Gallery& gallery;
        OrluneState& state;
        ThumbnailCache& thumbnails;
        CaptureCoordinator& coordinator;
        PhotoLibrary& library;
        AppPreferences& preferences;
        PhotosBackend& photos;
    };

    struct Options {
        EditorFactory editor;
        // Recently Deleted's clock (tests fix it); the system clock when empty.
        Trash::Clock trashClock;
        // How Recently Deleted loads its pictures; the capture loader when empty.
        AsyncThumbnail::Loader deletedLoader;
        // Asks where to export and answers with the folder, or with nothing
        // when cancelled; a window-modal folder dialog when empty.
        FolderChooser chooseFolder;
    };

    static constexpr double kMessageSeconds = 6.0;
    static constexpr int kMaxColumnWidth = 980;

    explicit GalleryScreen(const Models& models, QWidget* parent = nullptr);
    GalleryScreen(const Models& models, Options options, QWidget* parent = nullptr);
    ~GalleryScreen() override;

    // "Video · 1.2 MB", "Photo · 0 bytes" (the size in the current locale's SI units).
    static QString sizeLabel(const GalleryItem& item);

    // View state.
    const std::optional<GalleryItem>& featured() const { return featured_; }
    const std::optional<GalleryItem>& editing() const { return editing_; }
    const std::optional<GalleryItem>& transcribing() const { return transcribing_; }
    const Shelf& shelf() const { return shelf_; }
    const QSet<QString>& selection() const { return selection_; }
    bool selecting() const { return selecting_; }
    const std::optional<QString>& exportMessage() const { return exportMessage_; }
    bool showsEmptyState() const;

    // What the strip's controls do.
    void click(const GalleryItem& item);  // a tile or row clicked
    void toggle(const GalleryItem& item);
    void toggleSelecting();               // the Select/Done button
    void selectAll();
    void chooseShelf(const Shelf& shelf);  // a chip tapped
    void setExportMessage(const std::optional<QString>& message);

    // The actions of the hero bar and the context menu.
    void edit(const GalleryItem& item);
    void transcribe(const GalleryItem& item);
    void share(const QStringList& files);
    // The selected captures' files that the gallery lists, in its order.
    QStringList selectedFiles() const;
    // "Export…": asks for a folder, exports the selected photos there as
    // they are, shows the first file written, reports failures or skipped
    // videos, and ends selection mode. Cancelling keeps the selection.
    void exportSelection();
    void reveal(const GalleryItem& item);
    QMenu* menuFor(const GalleryItem& item, QWidget* parent);

    // The confirmations; each opens a window-modal dialog and returns it.
    QMessageBox* confirmDelete(const GalleryItem& item);
    QMessageBox* confirmBulkDelete();
    QMessageBox* confirmEmptyTrash();

    // Parts, for the tests and the selection bar.
    HeroCard* hero() const { return hero_; }
    CaptureShelfView* shelfView() const { return shelfView_; }
    CaptureListModel& captureModel() const { return *model_; }
    // The shelves other than the captures, the selection bar and its slot,
    // and the message row are made when first needed (asking for one makes
    // it).
    DeletedShelf* deletedShelf();
    PhotosShelf* photosShelf();
    ShelfPicker* shelfPicker() const { return picker_; }
    LayoutToggle* layoutToggle() const { return layoutToggle_; }
    CapsuleButton* selectButton() const { return selectButton_; }
    QLabel* headerLabel() const { return count_; }
    QLabel* messageLabel();
    QWidget* selectionBarSlot();
    SelectionBar* selectionBar();
    QScrollArea* scrollArea() const { return scroll_; }
    QDialog* openSheet() const { return sheet_; }
    MoviePlayer& player() const { return *player_; }
    Transcription& transcription() const { return *transcription_; }
    PhotosAlbums& albums() const { return *albums_; }
    Trash& trash() const { return *trash_; }
    Gallery& gallery() const { return models_.gallery; }
    BatchExport& batch() const { return *batch_; }

Q_SIGNALS:
    void featuredChanged(const std::optional<GalleryItem>& featured);
    void selectionChanged();
    // A deletion's moves into Recently Deleted ended.
    void deletionFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* emptyState();
    QVBoxLayout* makeStrip(QWidget* strip);
    void showPage(bool empty);
    void itemsChanged();
    void setFeatured(const std::optional<GalleryItem>& item);
    void setSelection(const QSet<QString>& selection, bool selecting);
    void updateHeader();
    void styleSelectButton();
    void updateShelfContent();
    void applyLayoutSetting();
    QMessageBox* makeConfirmation(const QString& title, const QString& message, const QString& destructive);
    void deleteItems(const QList<GalleryItem>& items, bool bulk);
    void deletionEnded(const QStringList& failed, bool bulk);
    void closeDialogs();
    void updateExportProgress();
    void exportFinished(const QStringList& written, qsizetype items);

    Models models_;
    Options options_;
    std::shared_ptr<Trash> trash_;
    Transcription* transcription_;
    PhotosAlbums* albums_;
    MoviePlayer* player_;
    BatchExport* batch_;
    CaptureListModel* model_;

    std::optional<GalleryItem> featured_;
    std::optional<GalleryItem> editing_;
    std::optional<GalleryItem> transcribing_;
    Shelf shelf_ = Shelf::captures();
    QSet<QString> selection_;
    bool selecting_ = false;
    std::optional<QString> exportMessage_;

    QWidget* emptyState_ = nullptr;
    QScrollArea* scroll_;
    HeroCard* hero_;
    ShelfPicker* picker_;
    QLabel* count_;
    CapsuleButton* selectButton_;
    LayoutToggle* layoutToggle_;
    QWidget* selectionBar_ = nullptr;
    SelectionBar* bar_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* messageTimer_;
    CaptureShelfView* shelfView_;
    QVBoxLayout* stripColumn_ = nullptr;
    DeletedShelf* deletedShelf_ = nullptr;
    PhotosShelf* photosShelf_ = nullptr;
    QPointer<QDialog> sheet_;
    QPointer<QMessageBox> deleteDialog_;
    QPointer<QMessageBox> bulkDialog_;
    QPointer<QMessageBox> emptyDialog_;
    bool appeared_ = false;
    bool exportPending_ = false;  // a run this tab started has not been taken in yet
};
