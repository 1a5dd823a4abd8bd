#pragma once

#include "editing/image_adjustments.h"
#include "editor_ui/column/slider_row.h"
#include "ui/timing.h"

#include <QWidget>

#include <optional>
#include <vector>

class CapsuleButton;
class CropRow;
class EditorSlider;
class EditorState;
class FilterStrip;
class QLabel;

// The editor's controls for a photo, top to bottom: Auto Enhance with the
// summary of its last result, the crop row, the nine sliders of Tone, Colour
// and Detail, the filter chips and Reset. Sliders and chips write the recipe
// into the editor state; the presses that ask the editor to act are signals.
class PhotoPanel final : public QWidget {
    Q_OBJECT

public:
    using SliderRow = ::SliderRow<ImageAdjustments>;
    // The sliders in the order shown, each naming its card.
    static const std::vector<SliderRow>& sliderRows();

    explicit PhotoPanel(EditorState& state, QWidget* parent = nullptr);

    // The next change of the recipe moves the sliders along `timing` instead
    // of at once.
    void glideNextChange(const Timing& timing);

    CapsuleButton* autoButton() const { return auto_; }
    QLabel* summaryLabel() const { return summary_; }
    CropRow* cropRow() const { return cropRow_; }
    const std::vector<EditorSlider*>& sliders() const { return sliders_; }
    FilterStrip* filterStrip() const { return filters_; }
    CapsuleButton* resetButton() const { return reset_; }

Q_SIGNALS:
    void autoEnhanceRequested();
    void resetRequested();

private:
    void showAdjustments(const ImageAdjustments& recipe);
    void showAnalysis(const std::optional<QString>& summary);

    EditorState& state_;
    CapsuleButton* auto_;
    QLabel* summary_;
    CropRow* cropRow_;
    std::vector<EditorSlider*> sliders_;
    FilterStrip* filters_;
    CapsuleButton* reset_;
    std::optional<Timing> glide_;
};
