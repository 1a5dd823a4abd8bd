#pragma once

#include "core/gallery_item.h"
#include "editor_ui/editor_engines.h"

#include <QDialog>
#include <QFuture>

class AudioControls;
class CapsuleButton;
class ColourControls;
class EditorCanvas;
class EditorController;
class EditorState;
class Gallery;
class OrluneState;
class PhotoPanel;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TrimControls;

// The editor of one capture, a photo or a clip, shown as a sheet: a header
// with Cancel, the title and Save a Copy; the canvas; and a column of
// controls. It draws its controller's state and forwards presses to it; it
// never changes the file it edits: Save a Copy writes a new capture.
class EditorScreen final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 620;
    static constexpr int kColumnWidth = 260;
    static constexpr int kPreviewSide = 1400;

    // With the application's engines.
    EditorScreen(const GalleryItem& item, OrluneState& state, Gallery& gallery, QWidget* parent = nullptr);
    EditorScreen(const GalleryItem& item, OrluneState& state, EditorEngines engines, QWidget* parent = nullptr);
    ~EditorScreen() override;

    const GalleryItem& item() const;
    // Asks "Discard your edits?" over the editor when it holds unsaved
    // edits; finishes with true when the editor may go (no edits, or the
    // user chose Discard).
    QFuture<bool> mayClose();
    EditorController& controller() const { return *controller_; }
    EditorState& editorState() const;

    // A trim handle moved to `seconds`: the player pauses and shows exactly
    // that frame, a newer seek overtaking the one before.
    void scrub(double seconds);

    QWidget* header() const { return header_; }
    CapsuleButton* cancelButton() const { return cancel_; }
    QLabel* titleLabel() const { return title_; }
    CapsuleButton* saveButton() const { return save_; }
    EditorCanvas* canvas() const { return canvas_; }
    QScrollArea* controls() const { return controls_; }
    // The photo's panel; null for a clip.
    PhotoPanel* imageControls() const { return imageControls_; }
    // The column's places for the clip's trim, colour and voice controls;
    // null for a photo.
    QVBoxLayout* trimSlot() const { return trimSlot_; }
    QVBoxLayout* colourSlot() const { return colourSlot_; }
    QVBoxLayout* audioSlot() const { return audioSlot_; }
    // The clip's blocks in those places; null for a photo.
    TrimControls* trimControls() const { return trimControls_; }
    ColourControls* colourControls() const { return colourControls_; }
    AudioControls* audioControls() const { return audioControls_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader();
    void buildColumn();
    void styleSave();

    EditorController* controller_;
    bool loadStarted_ = false;

    QWidget* header_ = nullptr;
    CapsuleButton* cancel_ = nullptr;
    QLabel* title_ = nullptr;
    CapsuleButton* save_ = nullptr;
    EditorCanvas* canvas_ = nullptr;
    QScrollArea* controls_ = nullptr;
    PhotoPanel* imageControls_ = nullptr;
    QVBoxLayout* trimSlot_ = nullptr;
    QVBoxLayout* colourSlot_ = nullptr;
    QVBoxLayout* audioSlot_ = nullptr;
    TrimControls* trimControls_ = nullptr;
    ColourControls* colourControls_ = nullptr;
    AudioControls* audioControls_ = nullptr;
};
