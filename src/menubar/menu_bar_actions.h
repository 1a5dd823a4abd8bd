#pragma once

#include "core/capture_mode.h"
#include "core/preference_choices.h"
#include "platform/desktop/file_manager_reveal.h"
#include "screen/region_picking.h"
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
        // Why the camera is not running, as the user reads it.
        std::function<QString()> cameraProblem;
        // Whether the camera tab is on screen, keeping the camera for itself;
        // empty: it is taken to be.
        std::function<bool()> cameraOnScreen;
        std::function<void()> stopCamera;
        // Calls `then` once, when the capture under way is over (taken,
        // refused or called off); empty: never.
        std::function<void(std::function<void()> then)> whenCaptureSettles;
        // The self-timer as the camera tab has it.
        std::function<int()> timerSeconds;
        std::function<void(int seconds)> setTimerSeconds;
        std::function<void(int seconds)> beginCountdown;
        // The shutter pressed for a photo, whatever the camera's mode.
        std::function<void()> trigger;
        std::function<void(CaptureMode mode)> setMode;
        // The screen recorder.
        std::function<bool()> isRecording;
        // Points the recorder at the display under the pointer.
        std::function<void()> recordDisplayUnderPointer;
        // Points the recorder at a window (the selected one, or the one the desktop lets the user pick).
        std::function<void()> recordWindow;
        // Lets the user draw a region on a display; empty: no region can be drawn.
        std::function<void(RegionPicking::Completion)> pickRegion;
        // Points the recorder at a region (points of its display) of a display.
        std::function<void(const QRectF& rect, uint32_t displayID)> recordRegion;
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
        std::function<QFuture<FileManagerReveal::Shown>(const QString& file)> reveal;
        std::function<void()> activate;
        std::function<void(NavTab tab)> setLastTab;
        std::function<void()> postOpenSettings;
        std::function<void()> quit;
        // A desktop notification, for failures (and a saved movie's trouble)
        // the user may not otherwise see.
        std::function<void(const QString& text)> notify;
    };

    // The wait after a region pick, so that its overlays have left the
    // screen before the first frame is taken.
    static constexpr double kAfterPickSeconds = 0.12;

    // The line written to stderr, and the notification, when a recording
    // started or stopped from the panel fails.
    static QString failureLine(const ScreenRecorderError& error);

    MenuBarActions(Ports ports, ProfileStore& profiles, QObject* parent = nullptr);

    // A photo now (0) or after a countdown of `timer` seconds, starting the
    // camera first when it is not running. The self-timer keeps `timer`.
    // A camera that does not come up is told by one notification, and
    // nothing counts down. A camera started here for the photo, with the
    // camera tab not on screen, is stopped again once the photo is over.
    void takePhoto(int timer);
    // The same, with the self-timer as it is set (the system-wide shortcut).
    void takePhotoWithSelfTimer();
    // Stops a running recording and saves it, or starts one of the display
    // under the pointer. Ignored while an earlier start or stop runs.
    void toggleRecording();
    // Stops a running recording and saves it, or lets the user draw a region
    // and records it. Ignored while an earlier start or stop runs.
    void recordRegion();
    // Starts a recording of a window; nothing while one starts, runs or stops.
    void recordWindow();
    bool recordingBusy() const { return recordingBusy_; }
    // Closes the panel, then takes the shot.
    void takeShot(Screenshot::Shape shape);
    void selectMode(CaptureMode mode);
    // Shows the file in the file manager; where nothing shows it, a
    // notification says where it is (the panel has closed by then).
    void reveal(const QString& file);
    void activate();
    void openSettings();
    void quit();

Q_SIGNALS:
    void recordingBusyChanged(bool busy);

private:
    void shoot(std::optional<int> timer);
    void startRecording();
    void stopRecording();
    void setRecordingBusy(bool busy);
    void recordingFailed(const ScreenRecorderError& error);
    void countVideo();

    Ports ports_;
    ProfileStore& profiles_;
    bool recordingBusy_ = false;
};
