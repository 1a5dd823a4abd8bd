#pragma once

#include "editor_ui/column/slider_row.h"
#include "editor_ui/editor_engines.h"

#include <QWidget>

#include <optional>
#include <vector>

class CapsuleButton;
class EditorCard;
class EditorSlider;
class EditorState;
class QLabel;

// The clip's sound controls, 16 apart: a note when the clip is known to have
// no sound, the "Voice" card with its description and four sliders over the
// clean-up settings, the clean-up button (disabled only while a job runs),
// and, once a clean-up has been made, the toggle between hearing the
// original and the cleaned sound with a note that the clip stays untouched.
class AudioControls final : public QWidget {
    Q_OBJECT

public:
    using SliderRow = ::SliderRow<CleanupSettings>;
    // The sliders in the order shown.
    static const std::vector<SliderRow>& sliderRows();

    explicit AudioControls(EditorState& state, QWidget* parent = nullptr);

    QLabel* noSoundNote() const { return noSound_; }
    EditorCard* voiceCard() const { return card_; }
    QLabel* description() const { return description_; }
    const std::vector<EditorSlider*>& sliders() const { return sliders_; }
    CapsuleButton* cleanupButton() const { return button_; }
    CapsuleButton* listenToggle() const { return toggle_; }
    QLabel* listenNote() const { return listenNote_; }

Q_SIGNALS:
    void cleanupRequested();

private:
    void showSettings(const CleanupSettings& settings);
    void showCleaned();

    EditorState& state_;
    QLabel* noSound_;
    EditorCard* card_;
    QLabel* description_;
    std::vector<EditorSlider*> sliders_;
    CapsuleButton* button_;
    CapsuleButton* toggle_;
    QLabel* listenNote_;
};
