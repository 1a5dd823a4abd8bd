/*
 * Adapts a capture coordinator to the CaptureControls interface, so that code written against the
 * interface can drive it.
 */
#pragma once

#include "camera_ui/capture_controls.h"

class CaptureCoordinator;

// The camera tab's controls bound to the application's capture coordinator.
class CoordinatorControls final : public CaptureControls {
    Q_OBJECT

public:
    explicit CoordinatorControls(CaptureCoordinator& coordinator, QObject* parent = nullptr);

    void trigger() override;
    void startRecordingFromSlide() override;
    void togglePause() override;
    void cancelCountdown() override;
    void disarmLivePhoto() override;

    bool isBusy() const override;
    std::optional<CapturedAsset> lastAsset() const override;
    double recordingSeconds() const override;
    std::optional<CaptureFeedback> feedback() const override;

private:
    // Not owned: the coordinator must outlive this object, whose getters and commands call it
    // without any check.
    CaptureCoordinator& coordinator_;
};
