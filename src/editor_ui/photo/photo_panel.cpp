/*
 * Lays out the photo's column of controls and keeps it in step with the shared editor state. A
 * moved slider or a chosen filter writes a whole new recipe to the state, and the state's change
 * signal then sets all the controls, so edits made here and recipes set elsewhere arrive by the
 * same path. Auto Enhance and Reset are only passed on as signals. One table describes the
 * sliders, and its order ties each row to its slider.
 */
#include "editor_ui/photo/photo_panel.h"

#include "editor_ui/column/crop_row.h"
#include "editor_ui/column/editor_card.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/editor_state.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/filter_strip.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"
#include "ui/timing.h"

#include <QLabel>
#include <QVBoxLayout>

// The table gives title, recipe field, range, number format and card for each slider. Rows of one
// card must stand together, because the constructor opens a new card whenever the name differs
// from the row before. The table is built once and stays for the program's life.
const std::vector<PhotoPanel::SliderRow>& PhotoPanel::sliderRows() {
    static const std::vector<SliderRow> rows{
        {"Exposure", &ImageAdjustments::exposure, -2, 2, "%.1f EV", "Tone"},
        {"Contrast", &ImageAdjustments::contrast, 0.5F, 1.5F, "%.2f", "Tone"},
        {"Highlights", &ImageAdjustments::highlights, 0, 1, "%.2f", "Tone"},
        {"Shadows", &ImageAdjustments::shadows, 0, 1, "%.2f", "Tone"},
        {"Saturation", &ImageAdjustments::saturation, 0, 2, "%.2f", "Colour"},
        {"Temperature", &ImageAdjustments::temperature, 3000, 9000, "%.0f K", "Colour"},
        {"Tint", &ImageAdjustments::tint, -100, 100, "%.0f", "Colour"},
        {"Sharpness", &ImageAdjustments::sharpness, 0, 1, "%.2f", "Detail"},
        {"Vignette", &ImageAdjustments::vignette, 0, 1, "%.2f", "Detail"},
    };
    return rows;
}

PhotoPanel::PhotoPanel(EditorState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("imageControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Auto Enhance, with the summary of its last result wrapping under it.
    auto* autoRow = new QWidget(this);
    autoRow->setObjectName(QStringLiteral("autoRow"));
    auto* autoColumn = new QVBoxLayout(autoRow);
    autoColumn->setContentsMargins(0, 0, 0, 0);
    autoColumn->setSpacing(7);
    auto_ = new CapsuleButton(tr("Auto Enhance"), CapsuleButton::Style::accent, CapsuleButton::Size::prominent, autoRow);
    auto_->setSymbol(QStringLiteral("wand.and.stars"));
    auto_->setFont(sizedFont(this, 12, QFont::DemiBold));
    auto_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto_->setFocusPolicy(Qt::NoFocus);
    connect(auto_, &QAbstractButton::clicked, this, &PhotoPanel::autoEnhanceRequested);
    summary_ = new QLabel(autoRow);
    summary_->setWordWrap(true);
    summary_->setFont(sizedFont(this, 10, QFont::Normal));
    setInk(summary_, Palette::dim().in(this));
    autoColumn->addWidget(auto_);
    autoColumn->addWidget(summary_);
    column->addWidget(autoRow);

    auto* crop = new EditorCard(tr("Crop"), this);
    cropRow_ = new CropRow(state_, crop);
    crop->addRow(cropRow_);
    column->addWidget(crop);

    EditorCard* card = nullptr;
    QString cardTitle;
    for (const SliderRow& row : sliderRows()) {
        // The name starts out empty, so the first row opens the "Tone" card. The next three rows
        // share it, and "Saturation" opens "Colour".
        if (cardTitle != QLatin1String(row.card)) {
            cardTitle = QLatin1String(row.card);
            card = new EditorCard(tr(row.card), this);
            column->addWidget(card);
        }
        auto* slider = new EditorSlider(tr(row.title), row.minimum, row.maximum, row.format, card);
        const auto field = row.field;
        // The resting value is the field's value in a default recipe, so it follows the defaults
        // of ImageAdjustments without a second list here.
        slider->setRestingValue(ImageAdjustments{}.*field);
        // The recipe is read at the moment of the move and written back whole: exposure moved to
        // 0.7 changes that field and keeps contrast, filter and the rest as they are then. A copy
        // taken while building would undo later edits.
        connect(slider, &EditorSlider::moved, this, [this, field](float value) {
            ImageAdjustments recipe = state_.adjustments();
            recipe.*field = value;
            state_.setAdjustments(recipe);
        });
        card->addRow(slider);
        // Sliders are stored in table order, since showAdjustments() finds each one by its row's
        // index.
        sliders_.push_back(slider);
    }

    auto* filterCard = new EditorCard(tr("Filter"), this);
    filters_ = new FilterStrip(filterCard);
    connect(filters_, &FilterStrip::chosen, this, [this](const QString& id) {
        ImageAdjustments recipe = state_.adjustments();
        recipe.filterID = id;
        state_.setAdjustments(recipe);
    });
    filterCard->addRow(filters_);
    column->addWidget(filterCard);

    reset_ = new CapsuleButton(tr("Reset"), CapsuleButton::Style::link, CapsuleButton::Size::text, this);
    reset_->setObjectName(QStringLiteral("resetButton"));
    reset_->setFocusPolicy(Qt::NoFocus);
    reset_->setFont(sizedFont(this, 11, QFont::Medium));
    connect(reset_, &QAbstractButton::clicked, this, &PhotoPanel::resetRequested);
    column->addWidget(reset_, 0, Qt::AlignLeft);
    column->addStretch(1);

    connect(&state_, &EditorState::adjustmentsChanged, this, &PhotoPanel::showAdjustments);
    connect(&state_, &EditorState::analysisChanged, this, &PhotoPanel::showAnalysis);
    // The state may already hold values, and its signals tell only of later changes, so the
    // controls are filled once here. All the sliders, the filters and Reset must exist by now.
    showAdjustments(state_.adjustments());
    showAnalysis(state_.analysis());
}

// Stores the timing for one change only; it has to be called before the recipe is set.
void PhotoPanel::glideNextChange(const Timing& timing) { glide_ = timing; }

void PhotoPanel::showAdjustments(const ImageAdjustments& recipe) {
    // Takes the timing and clears it in one step, so this change glides and the next one, such as
    // a drag, sets the sliders at once.
    const std::optional<Timing> glide = std::exchange(glide_, std::nullopt);
    const auto& rows = sliderRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float value = recipe.*rows[i].field;
        if (glide) {
            sliders_[i]->glideTo(value, *glide);
        } else {
            sliders_[i]->setValue(value);
        }
    }
    filters_->setSelected(recipe.filterID);
    // Reset is offered only while the recipe differs from the default one.
    reset_->setEnabled(recipe != ImageAdjustments{});
}

void PhotoPanel::showAnalysis(const std::optional<QString>& summary) {
    summary_->setText(summary.value_or(QString()));
    // Without a summary the label is hidden, not just emptied, so the layout leaves no gap for it
    // under the button.
    summary_->setVisible(summary.has_value());
}
