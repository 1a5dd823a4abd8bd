/*
 * Gives tests both directions of the CaptureControls interface without any capture behind it.
 * Actions append their own names to one list, which a test reads back, and setters store a value
 * and then emit its signal, as a change in real capture would.
 */
#pragma once

#include "camera_ui/capture_controls.h"

#include <QStringList>

// Stands in for the capture coordinator: records every action in order and
// lets a test set the values the tab shows.
class FakeCaptureControls final : public CaptureControls {
public:
    void trigger() override { calls << QStringLiteral("trigger"); }
    void startRecordingFromSlide() override { calls << QStringLiteral("startRecordingFromSlide"); }
    void togglePause() override { calls << QStringLiteral("togglePause"); }
    void cancelCountdown() override { calls << QStringLiteral("cancelCountdown"); }
    void disarmLivePhoto() override { calls << QStringLiteral("disarmLivePhoto"); }

    bool isBusy() const override { return busy; }
    std::optional<CapturedAsset> lastAsset() const override { return asset; }
    double recordingSeconds() const override { return seconds; }
    std::optional<CaptureFeedback> feedback() const override { return message; }

    // The value is stored before the signal goes out, so a slot that reads isBusy() sees the new
    // one. The signal is sent even when the value is unchanged; the other setters work the same
    // way.
    void setBusy(bool value) {
        busy = value;
        Q_EMIT busyChanged();
    }
    void setLastAsset(std::optional<CapturedAsset> value) {
        asset = std::move(value);
        Q_EMIT lastAssetChanged();
    }
    void setRecordingSeconds(double value) {
        seconds = value;
        Q_EMIT recordingSecondsChanged();
    }
    void setFeedback(std::optional<CaptureFeedback> value) {
        message = std::move(value);
        Q_EMIT feedbackChanged();
    }

    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

    // Assigning the fields below directly changes a value without telling any listener.
    QStringList calls;
    bool busy = false;
    std::optional<CapturedAsset> asset;
    double seconds = 0;
    std::optional<CaptureFeedback> message;
};
