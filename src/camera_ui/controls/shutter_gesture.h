#pragma once

#include "core/capture_mode.h"

// The shutter's press: one gesture that is both the click and the slide to
// record. A press that ends calls the shutter's action, unless the press slid
// more than 48 points to the right in a still mode, which starts a recording
// once, while the pointer is still down, and swallows the release.
class ShutterGesture {
public:
    // What the owner must do after a step of the gesture.
    enum class Outcome { nothing, slideToRecord, trigger };

    static constexpr double kSlideDistance = 48;

    // The pointer went down, or moved while down; `dx` is the horizontal
    // distance from where it went down (positive to the right).
    Outcome change(CaptureMode mode, double dx);
    // The pointer went up, wherever it is.
    Outcome end();

    bool isPressed() const { return pressed_; }
    bool hasSlidToRecord() const { return slidToRecord_; }

private:
    bool pressed_ = false;
    bool slidToRecord_ = false;
};
