#pragma once

#include "core/capture_mode.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>

class ProfileStore;

// What the rows of the tray panel do. Each action works on the long-lived
// models through the ports below, never on a tab of the main window, so the
// whole capture workflow runs with the window closed. The photo and the
// recording actions return at once and finish on later turns of the loop.
class MenuBarActions : public QObject {
    Q_OBJECT

public:
    using StartResult = std::expected<void, ScreenRecorderError>;
    using StopResult = std::expected<ScreenRecorder::SavedRecording, ScreenRecorderError>;

    struct Ports {
        // The camera.
        std::function<bool()> cameraRunning;
        // Starts the camera and calls `then` once the start is over, whatever its outcome.
        std::function<void(std::function<void()> then)> startCamera;
        std::function<void(int seconds)> setTimerSeconds;
        std::function<void(int seconds)> beginCountdown;
        std::function<void()> trigger;
        std::function<void(CaptureMode mode)> setMode;
        // The screen recorder.
        std::function<bool()> isRecording;
        // Points the recorder at the display under the pointer.
        std::function<void()> recordDisplayUnderPointer;
        std::function<QFuture<StartResult>()> startRecording;
        std::function<QFuture<StopResult>()> stopRecording;
        // The library and the widget snapshot.
        std::function<void(const CapturedAsset& movie)> save;
        std::function<void()> refreshGallery;
        std::function<void()> publish;
        // Screenshots.
        std::function<void()> closePanel;
        std::function<void(Screenshot::Shape shape)> takeShot;
        // The application.
        std::function<void(const QString& file)> reveal;
        std::function<void()> activate;
        std::function<void(const QString& tab)> setLastTab;
        std::function<void()> postOpenSettings;
        std::function<void()> quit;
        // A desktop notification, for failures the user may not otherwise see.
        std::function<void(const QString& text)> notify;
    };

    // The line written to stderr, and the notification, when a recording
    // started or stopped from the panel fails.
    static QString failureLine(const ScreenRecorderError& error);

    MenuBarActions(Ports ports, ProfileStore& profiles, QObject* parent = nullptr);

    // A photo now (0) or after a countdown of `timer` seconds, starting the
    // camera first when it is not running. The self-timer keeps `timer`.
    void takePhoto(int timer);
    // Stops a running recording and saves it, or starts one of the display
    // under the pointer. Ignored while an earlier start or stop runs.
    void toggleRecording();
    bool recordingBusy() const { return recordingBusy_; }
    // Closes the panel, then takes the shot.
    void takeShot(Screenshot::Shape shape);
    void selectMode(CaptureMode mode);
    void reveal(const QString& file);
    void activate();
    void openSettings();
    void quit();

Q_SIGNALS:
    void recordingBusyChanged(bool busy);

private:
    void setRecordingBusy(bool busy);
    void recordingFailed(const ScreenRecorderError& error);
    void countVideo();

    Ports ports_;
    ProfileStore& profiles_;
    bool recordingBusy_ = false;
};
