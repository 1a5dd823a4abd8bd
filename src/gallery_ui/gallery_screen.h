#pragma once

#include "core/gallery_item.h"
#include "gallery_ui/gallery_controller.h"
#include "library/trash.h"
#include "ui/controls/async_thumbnail.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class AppPreferences;
class BackendClient;
class CaptureCoordinator;
class CaptureShelfView;
class DeletedShelf;
class Gallery;
class HeroCard;
class LayoutToggle;
class OrluneState;
class PhotoLibrary;
class PhotosBackend;
class PhotosShelf;
class QLabel;
class QMenu;
class CapsuleButton;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;
class SelectionBar;
class ShelfPicker;
class ThumbnailCache;

// The gallery tab's widget: the featured capture large in the hero above the
// strip of every capture (a grid or a list), the Recently Deleted and
// hidden-photo shelves, the selection bar, the message row, the menus, the
// confirmations and the sheets. It draws what its GalleryController holds
// and hands every click to it. Made anew on every visit to the tab; only the
// layout setting outlives it. Parts are found by object name ("hero",
// "captureShelf", "selectionBar", "exportMessage", "selectButton", …); those
// made when first needed exist once shown.
class GalleryScreen : public QWidget {
    Q_OBJECT

public:
    // Makes the editor sheet of a capture (the editor sits beside the
    // gallery, so the application hands in the way to make it).
    using EditorFactory = std::function<QDialog*(const GalleryItem& item, QWidget* parent)>;

    struct Models {
        Gallery& gallery;
        OrluneState& state;
        ThumbnailCache& thumbnails;
        CaptureCoordinator& coordinator;
        PhotoLibrary& library;
        AppPreferences& preferences;
        PhotosBackend& photos;
        BackendClient& backend;
    };

    struct Options {
        EditorFactory editor;
        // Recently Deleted's clock (tests fix it); the system clock when empty.
        Trash::Clock trashClock;
        // How Recently Deleted loads its pictures; the capture loader when empty.
        AsyncThumbnail::Loader deletedLoader;
        // Asks where to export, starting in the folder given, and answers
        // with the folder, or with nothing when cancelled; a window-modal
        // folder dialog when empty.
        std::function<void(const QString& title, const QString& startFolder, GalleryController::FolderChosen chosen)>
            chooseFolder;
    };

    explicit GalleryScreen(const Models& models, QWidget* parent = nullptr);
    GalleryScreen(const Models& models, Options options, QWidget* parent = nullptr);
    ~GalleryScreen() override;

    GalleryController& controller() const { return *controller_; }
    HeroCard* hero() const { return hero_; }
    CaptureShelfView* shelfView() const { return shelfView_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The editor or transcript sheet on show, if any.
    QDialog* sheetDialog() const { return sheet_; }
    bool showsEmptyState() const;
    // The context menu of a capture.
    QMenu* menuFor(const GalleryItem& item, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kMaxColumnWidth = 980;

    QWidget* emptyState();
    QVBoxLayout* makeStrip(QWidget* strip);
    // The empty state or the strip, by the capture list and the shelf.
    void showPage();
    void refreshList();
    void refreshFeatured();
    void refreshSelection();
    void refreshShelf();
    void refreshMessage();
    void refreshExportProgress();
    void updateHeader();
    void styleSelectButton();
    void applyLayoutSetting();
    void showEditor();
    void showTranscript();
    void closeSheetDialog();
    void ask(const GalleryController::Confirmation& question, std::function<void()> confirmed);
    void closeQuestions();
    void chooseFolderInDialog(const QString& title, const QString& startFolder,
                              const GalleryController::FolderChosen& chosen);
    DeletedShelf* deletedShelf();
    PhotosShelf* photosShelf();
    QWidget* selectionBarSlot();
    SelectionBar* selectionBar();
    QLabel* messageLabel();

    Models models_;
    Options options_;
    std::unique_ptr<GalleryController> controller_;

    QWidget* emptyState_ = nullptr;
    ShelfPicker* emptyPicker_ = nullptr;  // the empty state's own
    QScrollArea* scroll_;
    HeroCard* hero_;
    ShelfPicker* picker_;
    QLabel* count_;
    CapsuleButton* selectButton_;
    LayoutToggle* layoutToggle_;
    QWidget* selectionBar_ = nullptr;
    SelectionBar* bar_ = nullptr;
    QLabel* message_ = nullptr;
    CaptureShelfView* shelfView_;
    QVBoxLayout* stripColumn_ = nullptr;
    DeletedShelf* deletedShelf_ = nullptr;
    PhotosShelf* photosShelf_ = nullptr;
    QPointer<QDialog> sheet_;
    // The open question of each kind.
    std::array<QPointer<QMessageBox>, 3> questions_;
};
