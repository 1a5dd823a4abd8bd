/*
 * Keeps a press and its slide in two flags and answers each step with the outcome to act on.
 */
#include "camera_ui/controls/shutter_gesture.h"

namespace {

bool isStillMode(CaptureMode mode) { return mode == CaptureMode::photo || mode == CaptureMode::portrait; }

}  // namespace

ShutterGesture::Outcome ShutterGesture::change(CaptureMode mode, double dx) {
    pressed_ = true;
    if (!isStillMode(mode) || slidToRecord_) return Outcome::nothing;
    if (dx > kSlideDistance) {
        slidToRecord_ = true;
        return Outcome::slideToRecord;
    }
    return Outcome::nothing;
}

ShutterGesture::Outcome ShutterGesture::end() {
    pressed_ = false;
    // The mode is not asked again, so the release stays swallowed even if it changed after the
    // slide.
    if (slidToRecord_) {
        slidToRecord_ = false;
        return Outcome::nothing;
    }
    return Outcome::trigger;
}
