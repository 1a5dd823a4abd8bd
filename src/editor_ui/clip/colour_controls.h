#pragma once

#include "editing/image_adjustments.h"
#include "editor_ui/column/slider_row.h"

#include <QWidget>

#include <vector>

class CapsuleButton;
class CropRow;
class EditorSlider;
class EditorState;
class FilterStrip;
class QLabel;

// The clip's picture controls, 16 apart: the crop row, the "Colour" card
// with exposure, contrast, saturation and temperature, the filter chips, and
// a note while the recipe is not the neutral one that grading makes a save
// slower, and Reset. The sliders and chips write the recipe; the crop row's
// presses and Reset are for the editor to act on.
class ColourControls final : public QWidget {
    Q_OBJECT

public:
    using SliderRow = ::SliderRow<ImageAdjustments>;
    // The sliders in the order shown.
    static const std::vector<SliderRow>& sliderRows();

    explicit ColourControls(EditorState& state, QWidget* parent = nullptr);

    CropRow* cropRow() const { return cropRow_; }
    const std::vector<EditorSlider*>& sliders() const { return sliders_; }
    FilterStrip* filterStrip() const { return filters_; }
    QLabel* gradingNote() const { return note_; }
    CapsuleButton* resetButton() const { return reset_; }

Q_SIGNALS:
    void resetRequested();

private:
    void showAdjustments(const ImageAdjustments& recipe);

    EditorState& state_;
    CropRow* cropRow_;
    std::vector<EditorSlider*> sliders_;
    FilterStrip* filters_;
    QLabel* note_;
    CapsuleButton* reset_;
};
