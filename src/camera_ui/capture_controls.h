#pragma once

#include "camera/capture_feedback.h"
#include "core/captured_asset.h"

#include <QObject>

#include <optional>

// What the camera tab needs of the capture coordinator: the shutter's
// actions and the values the tab shows. The tab talks to the coordinator only
// through this, so its views can be driven by a stand-in in tests.
class CaptureControls : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void trigger() = 0;
    virtual void startRecordingFromSlide() = 0;
    virtual void togglePause() = 0;
    virtual void cancelCountdown() = 0;
    virtual void disarmLivePhoto() = 0;

    virtual bool isBusy() const = 0;
    virtual std::optional<CapturedAsset> lastAsset() const = 0;
    virtual double recordingSeconds() const = 0;
    virtual std::optional<CaptureFeedback> feedback() const = 0;

Q_SIGNALS:
    void busyChanged();
    void lastAssetChanged();
    void recordingSecondsChanged();
    void feedbackChanged();
};
