/*
 * Binds the clean-up sliders, the button and the listening toggle to an EditorState. A table of
 * member pointers drives the sliders: the constructor makes one per row, a move writes that field
 * back to the state, and the state's signal returns through showSettings to set every slider. The
 * button, the toggle and the notes follow showCleaned, which reads the state afresh for four
 * different signals. The clean-up itself is only asked for here, through cleanupRequested.
 */
#include "editor_ui/clip/audio_controls.h"

#include "editor_ui/column/editor_card.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/editor_state.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* dimNote(const QString& text, double pixels, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(sizedFont(parent, pixels, QFont::Normal));
    setInk(label, Palette::dim().in(parent));
    return label;
}

}  // namespace

// Each row holds the field it edits, its range and a printf format, so 2.5 for Levelling reads
// 2.5:1. The constructor fills sliders_ in this order, and showSettings pairs the two by index.
const std::vector<AudioControls::SliderRow>& AudioControls::sliderRows() {
    static const std::vector<SliderRow> rows{
        {"Noise reduction", &CleanupSettings::noiseReductionDB, 0, 24, "%.0f dB"},
        {"Presence", &CleanupSettings::presenceDB, 0, 8, "%.1f dB"},
        {"Levelling", &CleanupSettings::compressorRatio, 1, 6, "%.1f:1"},
        {"Low cut", &CleanupSettings::highPassHz, 0, 200, "%.0f Hz"},
    };
    return rows;
}

AudioControls::AudioControls(EditorState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("audioControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    noSound_ = dimNote(tr("This clip has no sound, so there is nothing to clean up."), 11, this);
    noSound_->setObjectName(QStringLiteral("noSoundNote"));
    column->addWidget(noSound_);

    description_ = dimNote(tr("Cleans up recorded speech: removes rumble, lowers the noise floor between phrases, "
                              "lifts the frequencies that carry consonants, and evens out the level."),
                           10.5, this);
    description_->setObjectName(QStringLiteral("voiceDescription"));
    description_->setContentsMargins(0, 0, 0, 4);
    std::vector<QWidget*> rows{description_};
    for (const SliderRow& row : sliderRows()) {
        EditorSlider* slider = new EditorSlider(tr(row.title), row.minimum, row.maximum, row.format, this);
        const auto field = row.field;
        // A settings object made with its defaults supplies the resting value, so the table needs
        // no second copy of them.
        slider->setRestingValue(CleanupSettings{}.*field);
        connect(slider, &EditorSlider::moved, this, [this, field](float value) {
            // The whole settings are read, one field is replaced and the whole is set back, so the
            // other fields keep what they held.
            CleanupSettings settings = state_.audioSettings();
            settings.*field = value;
            state_.setAudioSettings(settings);
        });
        sliders_.push_back(slider);
        rows.push_back(slider);
    }
    card_ = new EditorCard(tr("Voice"), rows, this);
    column->addWidget(card_);

    button_ = new CapsuleButton(tr("Clean Up Audio"), CapsuleButton::Style::accent, CapsuleButton::Size::prominent,
                                this);
    button_->setObjectName(QStringLiteral("cleanupButton"));
    button_->setSymbol(QStringLiteral("waveform"));
    button_->setFont(sizedFont(this, 12, QFont::DemiBold));
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QAbstractButton::clicked, this, &AudioControls::cleanupRequested);
    column->addWidget(button_);

    toggle_ = new CapsuleButton(QString(), CapsuleButton::Style::link, CapsuleButton::Size::text, this);
    toggle_->setObjectName(QStringLiteral("listenToggle"));
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setFont(sizedFont(this, 11, QFont::Medium));
    toggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the state changes here: the label follows through showOriginalChanged, and the canvas
    // loads the chosen clip on the same signal.
    connect(toggle_, &QAbstractButton::clicked, this, [this] { state_.setShowOriginal(!state_.showOriginal()); });
    column->addWidget(toggle_);
    listenNote_ = dimNote(tr("The original clip is untouched. Save a Copy writes the cleaned version as a new file."),
                          10, this);
    listenNote_->setObjectName(QStringLiteral("listenNote"));
    column->addWidget(listenNote_);

    connect(&state_, &EditorState::audioSettingsChanged, this, &AudioControls::showSettings);
    connect(&state_, &EditorState::hasAudioChanged, this, &AudioControls::showCleaned);
    connect(&state_, &EditorState::isWorkingChanged, this, &AudioControls::showCleaned);
    connect(&state_, &EditorState::cleanedURLChanged, this, &AudioControls::showCleaned);
    connect(&state_, &EditorState::showOriginalChanged, this, &AudioControls::showCleaned);
    // Signals report later changes only, so the present state is shown once by hand. This comes
    // last because the two methods use the sliders, buttons and notes without a null test.
    showSettings(state_.audioSettings());
    showCleaned();
}

void AudioControls::showSettings(const CleanupSettings& settings) {
    const auto& rows = sliderRows();
    for (std::size_t i = 0; i < rows.size(); ++i) sliders_[i]->setValue(settings.*rows[i].field);
}

void AudioControls::showCleaned() {
    // Only a clip known to be silent says so; one not yet probed says nothing.
    noSound_->setVisible(state_.hasAudio() == false);
    // A cleaned file in the state decides the button's wording and whether the toggle and its note
    // show; before one exists there is nothing to compare.
    const bool cleaned = state_.cleanedURL().has_value();
    button_->setText(cleaned ? tr("Apply Again") : tr("Clean Up Audio"));
    button_->setEnabled(!state_.isWorking());
    // The label names what a click would bring, not what is chosen now: while the original is
    // chosen it offers the cleaned sound.
    toggle_->setText(state_.showOriginal() ? tr("Hear Cleaned") : tr("Hear Original"));
    toggle_->setVisible(cleaned);
    listenNote_->setVisible(cleaned);
}
