#pragma once

#include "camera_ui/controls/shutter_gesture.h"
#include "core/capture_mode.h"

#include <QWidget>

class AnimatedValue;

// The round shutter: a white disc in the still modes, a red disc in the movie
// modes that turns into a small rounded square while recording. A release
// emits `triggered`; in photo or portrait a press dragged more than 48 points
// to the right emits `slidToRecord` once instead. The button holds no capture
// logic; its owner passes the mode and the recording flag in. A disabled
// shutter takes no presses and is drawn at half opacity.
class ShutterButton : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRingDiameter = 86;
    static constexpr double kPressRingDiameter = 96;

    explicit ShutterButton(QWidget* parent = nullptr);

    CaptureMode mode() const { return mode_; }
    void setMode(CaptureMode mode);
    bool isRecording() const { return isRecording_; }
    void setRecording(bool recording);

    bool isPressed() const { return gesture_.isPressed(); }

    // "Take photo" in the still modes, else "Stop recording" or "Start recording".
    static QString accessibilityLabel(CaptureMode mode, bool isRecording);

    QSize sizeHint() const override;

Q_SIGNALS:
    void triggered();
    void slidToRecord();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool isStillMode() const;
    bool hitsButton(QPointF point) const;
    void run(ShutterGesture::Outcome outcome);
    void pressChanged();
    void updateLabel();

    CaptureMode mode_ = CaptureMode::photo;
    bool isRecording_ = false;
    ShutterGesture gesture_;
    QPointF pressPoint_;
    AnimatedValue* press_;      // 0 at rest, 1 pressed
    AnimatedValue* recording_;  // 0 a disc, 1 the recording square
};
