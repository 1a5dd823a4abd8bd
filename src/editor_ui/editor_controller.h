#pragma once

#include "core/gallery_item.h"
#include "editor_ui/editor_engines.h"

#include <QObject>

#include <cstdint>
#include <memory>

class EditorState;
class OrluneState;

// The editor's state and actions for one opening of a photo or a clip, over
// the engines and without a widget: the window draws the state and forwards
// its presses here. The state is shared with the jobs the actions start, so
// a save or a clean-up still finishes its work (and refreshes the gallery)
// after the window and this controller are gone. Lives on the main thread.
class EditorController final : public QObject {
    Q_OBJECT

public:
    // The size a crop is worked out on while the picture's size is unknown.
    static constexpr QSizeF fallbackCropSize() { return {1920, 1080}; }

    EditorController(const GalleryItem& item, const OrluneState& app, EditorEngines engines,
                     QObject* parent = nullptr);
    ~EditorController() override;

    const GalleryItem& item() const { return item_; }
    EditorState& state() const { return *state_; }
    // Whether there is something to save: false once the photo or the clip
    // could not be opened (the message then says why).
    bool canSave() const { return canSave_; }
    // Whether closing now would throw work away: a changed recipe, a trim or
    // a cleaned sound, not saved and not being saved.
    bool hasUnsavedEdits() const;

    // Opens the photo (then renders its first preview), or measures and
    // probes the clip. Results arriving after the controller is gone are
    // dropped.
    void load();
    // Renders the photo preview of the current recipe off the main thread;
    // only the newest request's picture is kept. Nothing for a clip.
    void refreshPreview();
    // Save a Copy: writes the edited photo or clip as a new capture, then
    // shows its name for a second and asks the window to close; a failure
    // shows its sentence.
    void save();
    // Cleans up the clip's speech into a new file, always from the item.
    void runCleanup();
    // Derives the tone values from the photo itself, at once.
    void runAutoEnhance();
    // A crop chip: the preset's centred crop of the picture.
    void applyCrop(AspectPreset aspect);
    // A quarter-turn button: -1 anticlockwise, +1 clockwise.
    void turn(int quarters);
    // Reset: the neutral recipe, Free, no summary.
    void reset();

Q_SIGNALS:
    void canSaveChanged(bool value);
    // Auto Enhance found a recipe and is about to set it: the sliders may
    // glide to it instead of jumping.
    void autoEnhanceLanding();

private:
    // Sets the recipe without the render its change asks for: the caller
    // asks for one itself.
    void setAdjustmentsQuietly(const ImageAdjustments& recipe);
    // The capture could not be opened: the message says why, and Save is off.
    void failOpening(const EditorError& error);

    GalleryItem item_;
    const OrluneState& app_;
    EditorEngines engines_;
    std::shared_ptr<EditorState> state_;
    std::shared_ptr<const EditorPhoto> photo_;
    std::uint64_t previewGeneration_ = 0;
    bool quiet_ = false;
    bool canSave_ = true;
    bool saving_ = false;
    bool dismissed_ = false;
};
