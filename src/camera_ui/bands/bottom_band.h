#pragma once

#include "ui/sheets/window_session.h"

#include <QWidget>

#include <vector>

class CaptureControls;
class EffectPicker;
class FadeTransition;
class FilterButton;
class ModeCarousel;
class ModeOptions;
class OrluneState;
class PauseButton;
class ShutterButton;
class ThumbnailWell;

// The 208-point panel at the foot of the camera tab, on the ultra-thin
// material: the mode wheel and the options row above the shutter row, which
// holds the last-capture well, the shutter (with the pause button beside it
// while recording) and the flip button. The shutter is disabled and dimmed
// while the coordinator is busy.
class BottomBand : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 208;
    static constexpr int kRowPadding = 32;
    static constexpr int kBottomSpace = 38;
    static constexpr int kPauseOffset = 74;
    static constexpr double kMaxModeStep = 104;
    static constexpr int kWheelBottomPadding = 4;
    static constexpr int kOptionsSpacing = 8;
    static constexpr int kOptionsBottomPadding = 8;

    BottomBand(OrluneState& state, CaptureControls& controls, WindowSession session, QWidget* parent = nullptr);

    ShutterButton* shutter() const { return shutter_; }
    PauseButton* pauseButton() const { return pause_; }
    ThumbnailWell* thumbnailWell() const { return well_; }
    ModeCarousel* modeWheel() const { return wheel_; }
    ModeOptions* modeOptions() const { return modeOptions_; }
    FilterButton* filterButton() const { return filterButton_; }
    EffectPicker* effectPicker() const { return effectPicker_; }
    // The button at the right end of the shutter row; the band takes it over.
    void setFlipButton(QWidget* button);
    QWidget* flipButton() const { return flip_; }

Q_SIGNALS:
    // The well was clicked: open the captures.
    void showLibraryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layOut();
    void syncControls();

    OrluneState& state_;
    CaptureControls& controls_;
    ThumbnailWell* well_;
    ShutterButton* shutter_;
    PauseButton* pause_;
    FadeTransition* pauseFade_;
    ModeCarousel* wheel_;
    ModeOptions* modeOptions_;
    FilterButton* filterButton_;
    EffectPicker* effectPicker_;
    QWidget* flip_ = nullptr;
    // The options row, left to right; hidden items take no room.
    std::vector<QWidget*> optionsRow_;
};
