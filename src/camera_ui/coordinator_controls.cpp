/*
 * Forwards the controls interface to a capture coordinator: commands and getters go straight
 * through, and its change signals come out again as those of the base class. No state is copied
 * here, so each getter reads the coordinator at the moment of the call.
 */
#include "camera_ui/coordinator_controls.h"

#include "camera/capture_coordinator.h"

CoordinatorControls::CoordinatorControls(CaptureCoordinator& coordinator, QObject* parent)
    : CaptureControls(parent), coordinator_(coordinator) {
    // Signal connected to signal: the base class's signal is emitted in turn, so listeners need to
    // know only CaptureControls. Qt drops these connections when either object is destroyed.
    connect(&coordinator_, &CaptureCoordinator::isBusyChanged, this, &CaptureControls::busyChanged);
    connect(&coordinator_, &CaptureCoordinator::lastAssetChanged, this, &CaptureControls::lastAssetChanged);
    connect(&coordinator_, &CaptureCoordinator::recordingSecondsChanged, this,
            &CaptureControls::recordingSecondsChanged);
    connect(&coordinator_, &CaptureCoordinator::feedbackChanged, this, &CaptureControls::feedbackChanged);
}

void CoordinatorControls::trigger() { coordinator_.trigger(); }
void CoordinatorControls::startRecordingFromSlide() { coordinator_.startRecordingFromSlide(); }
void CoordinatorControls::togglePause() { coordinator_.togglePause(); }
void CoordinatorControls::cancelCountdown() { coordinator_.cancelCountdown(); }

// No live photo is ever armed, so there is nothing to disarm.
void CoordinatorControls::disarmLivePhoto() {}

bool CoordinatorControls::isBusy() const { return coordinator_.isBusy(); }
std::optional<CapturedAsset> CoordinatorControls::lastAsset() const { return coordinator_.lastAsset(); }
double CoordinatorControls::recordingSeconds() const { return coordinator_.recordingSeconds(); }
std::optional<CaptureFeedback> CoordinatorControls::feedback() const { return coordinator_.feedback(); }
