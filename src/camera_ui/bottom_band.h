#pragma once

#include <QWidget>

class CaptureControls;
class FadeTransition;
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

    BottomBand(OrluneState& state, CaptureControls& controls, QWidget* parent = nullptr);

    ShutterButton* shutter() const { return shutter_; }
    PauseButton* pauseButton() const { return pause_; }
    ThumbnailWell* thumbnailWell() const { return well_; }

Q_SIGNALS:
    // The well was clicked: open the captures.
    void showLibraryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void syncControls();

    OrluneState& state_;
    CaptureControls& controls_;
    ThumbnailWell* well_;
    ShutterButton* shutter_;
    PauseButton* pause_;
    FadeTransition* pauseFade_;
};
