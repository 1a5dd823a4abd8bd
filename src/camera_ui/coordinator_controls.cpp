#include "camera_ui/coordinator_controls.h"

// The capture coordinator is not part of the build yet: until it is, the
// shutter's actions do nothing and the tab shows an idle coordinator.

CoordinatorControls::CoordinatorControls(CaptureCoordinator& coordinator, QObject* parent)
    : CaptureControls(parent), coordinator_(coordinator) {}

void CoordinatorControls::trigger() {}
void CoordinatorControls::startRecordingFromSlide() {}
void CoordinatorControls::togglePause() {}
void CoordinatorControls::cancelCountdown() {}
void CoordinatorControls::disarmLivePhoto() {}

bool CoordinatorControls::isBusy() const { return false; }
std::optional<CapturedAsset> CoordinatorControls::lastAsset() const { return std::nullopt; }
double CoordinatorControls::recordingSeconds() const { return 0; }
std::optional<CaptureFeedback> CoordinatorControls::feedback() const { return std::nullopt; }
