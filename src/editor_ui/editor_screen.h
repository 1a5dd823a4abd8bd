#pragma once

#include "core/gallery_item.h"
#include "editor_ui/editor_engines.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class AudioControls;
class ColourControls;
class EditorCanvas;
class EditorCard;
class EditorSlider;
class EditorState;
class Gallery;
class OrluneState;
class PhotoPanel;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TrimControls;

// The editor of one capture, a photo or a clip, shown as a sheet: a header
// with Cancel, the title and Save a Copy; the canvas; and a column of
// controls. It never changes the file it edits: Save a Copy writes a new
// capture. Its state is shared with the jobs it starts, so a save still
// finishes and refreshes the gallery after the window has closed.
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

    const GalleryItem& item() const { return item_; }
    EditorState& editorState() const { return *editor_; }

    // Renders the photo preview of the current recipe off the main thread;
    // only the newest request's picture is kept. Nothing for a clip.
    void refreshPreview();
    // Save a Copy: writes the edited photo or clip as a new capture, then
    // shows its name for a second and closes; a failure shows its sentence.
    void save();
    // Cleans up the clip's speech into a new file, always from the item.
    void runCleanup();
    // Derives the tone values from the photo itself, at once.
    void runAutoEnhance();
    // A crop chip: the preset's centred crop of the picture.
    void applyCrop(AspectPreset aspect);
    // A quarter-turn button: -1 anticlockwise, +1 clockwise.
    void turn(int quarters);
    // The photo panel's Reset: the neutral recipe, Free, no summary.
    void reset();
    // A trim handle moved to `seconds`: the player pauses and shows exactly
    // that frame, a newer seek overtaking the one before.
    void scrub(double seconds);

    // The section card and the slider row of the control column.
    static EditorCard* group(const QString& title, const std::vector<QWidget*>& rows, QWidget* parent = nullptr);
    static EditorSlider* slider(const QString& title, float minimum, float maximum, const char* format,
                                QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* saveButton() const { return save_; }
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
    void startLoad();
    // Sets the recipe without the render its change asks for: the caller
    // asks for one itself.
    void setAdjustmentsQuietly(const ImageAdjustments& recipe);

    GalleryItem item_;
    OrluneState& state_;
    EditorEngines engines_;
    std::shared_ptr<EditorState> editor_;
    std::shared_ptr<const EditorPhoto> photo_;
    std::uint64_t previewGeneration_ = 0;
    bool quiet_ = false;
    bool loadStarted_ = false;

    QWidget* header_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* save_ = nullptr;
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
