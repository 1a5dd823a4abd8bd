/*
 * Edits the one ImageAdjustments recipe held by an EditorState, through a crop row, sliders and a
 * filter strip. The sliders and the strip each copy the recipe, change one field and set it back.
 * The state's adjustmentsChanged then brings the result to showAdjustments, which updates those
 * controls, the note and the reset button. A reset is only signalled; nothing here clears the
 * recipe.
 */
#include "editor_ui/clip/colour_controls.h"

#include "editor_ui/column/crop_row.h"
#include "editor_ui/column/editor_card.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/editor_state.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/filter_strip.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QLabel>
#include <QVBoxLayout>

// The constructor makes one slider per row, and showAdjustments reads sliders_ by the same index,
// so a row added here gets its slider and its updates without further code.
const std::vector<ColourControls::SliderRow>& ColourControls::sliderRows() {
    static const std::vector<SliderRow> rows{
        {"Exposure", &ImageAdjustments::exposure, -2, 2, "%.1f EV"},
        {"Contrast", &ImageAdjustments::contrast, 0.5F, 1.5F, "%.2f"},
        {"Saturation", &ImageAdjustments::saturation, 0, 2, "%.2f"},
        {"Temperature", &ImageAdjustments::temperature, 3000, 9000, "%.0f K"},
    };
    return rows;
}

ColourControls::ColourControls(EditorState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("colourControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    cropRow_ = new CropRow(state_, this);
    column->addWidget(new EditorCard(tr("Crop"), {cropRow_}, this));

    std::vector<QWidget*> rows;
    for (const SliderRow& row : sliderRows()) {
        EditorSlider* slider = new EditorSlider(tr(row.title), row.minimum, row.maximum, row.format, this);
        const auto field = row.field;
        // The resting value comes from a default recipe, so it stays in step with the defaults of
        // ImageAdjustments.
        slider->setRestingValue(ImageAdjustments{}.*field);
        connect(slider, &EditorSlider::moved, this, [this, field](float value) {
            // Starting from the state's present recipe keeps the filter and the other sliders'
            // values; a fresh recipe would drop them.
            ImageAdjustments recipe = state_.adjustments();
            recipe.*field = value;
            state_.setAdjustments(recipe);
        });
        sliders_.push_back(slider);
        rows.push_back(slider);
    }
    column->addWidget(new EditorCard(tr("Colour"), rows, this));

    filters_ = new FilterStrip(this);
    connect(filters_, &FilterStrip::chosen, this, [this](const QString& id) {
        ImageAdjustments recipe = state_.adjustments();
        recipe.filterID = id;
        state_.setAdjustments(recipe);
    });
    column->addWidget(new EditorCard(tr("Filter"), {filters_}, this));

    note_ = new QLabel(tr("Colour grading re-encodes every frame, so it takes longer than a plain trim."), this);
    note_->setObjectName(QStringLiteral("gradingNote"));
    note_->setWordWrap(true);
    note_->setFont(sizedFont(this, 10, QFont::Normal));
    setInk(note_, Palette::dim().in(this));
    column->addWidget(note_);

    reset_ = new CapsuleButton(tr("Reset"), CapsuleButton::Style::link, CapsuleButton::Size::text, this);
    reset_->setObjectName(QStringLiteral("resetButton"));
    reset_->setFocusPolicy(Qt::NoFocus);
    reset_->setFont(sizedFont(this, 11, QFont::Medium));
    connect(reset_, &QAbstractButton::clicked, this, &ColourControls::resetRequested);
    column->addWidget(reset_, 0, Qt::AlignLeft);

    connect(&state_, &EditorState::adjustmentsChanged, this, &ColourControls::showAdjustments);
    // Comes last because it uses the sliders, the strip, the note and the button.
    showAdjustments(state_.adjustments());
}

void ColourControls::showAdjustments(const ImageAdjustments& recipe) {
    const auto& rows = sliderRows();
    for (std::size_t i = 0; i < rows.size(); ++i) sliders_[i]->setValue(recipe.*rows[i].field);
    filters_->setSelected(recipe.filterID);
    // The whole recipe is compared with a default one, so the note and the reset button also
    // answer to fields without a slider here, such as the filter.
    note_->setVisible(recipe != ImageAdjustments{});
    reset_->setEnabled(recipe != ImageAdjustments{});
}
