#pragma once

#include "core/captured_asset.h"
#include "platform/display_map.h"
#include "platform/screen_capture_service.h"
#include "screen/screen_recorder_error.h"
#include "screen/screen_stream_source.h"

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class ScreenCaptureWriter;

// The screen-recording model. One instance, made at start-up and kept for the
// life of the process; the screen tab, the capture bar and the menu bar drive
// it, and the menu-bar controller and the screen tab follow its recording
// flag. It records a display, one window or a rectangle of a display, with the
// system audio when asked, into an H.264 movie in the recording folder.
// Main thread.
class ScreenRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)
    Q_PROPERTY(bool includesAudio READ includesAudio WRITE setIncludesAudio NOTIFY includesAudioChanged)
    Q_PROPERTY(bool showsCursor READ showsCursor WRITE setShowsCursor NOTIFY showsCursorChanged)

public:
    // What start() records; the raw values are "display", "window", "region".
    enum class Target { display, window, region };
    static QString rawValue(Target target);
    static std::optional<Target> targetFromRaw(const QString& raw);

    // What the recorder reaches the screen through; every member left empty
    // takes the system's own.
    struct Dependencies {
        // Lists the displays and windows (X11 in production).
        std::shared_ptr<ScreenCaptureService> capture;
        // Starts the picture and sound streams (GStreamer in production).
        std::unique_ptr<ScreenStreamSource> streams;
        // The monotonic clock `elapsed` is read from; must outlive the recorder.
        const Clock* clock = nullptr;
        // The pointer in desktop pixels, when known.
        std::function<std::optional<QPoint>()> pointer;
        // Whether the desktop is a Wayland session, where X grabs see nothing.
        std::function<bool()> isWaylandSession;
        // Pictures per second at most.
        int frameRate = 60;
        // The libx264 speed preset; empty: kEncoderPreset.
        QString encoderPreset;
    };

    // The libx264 speed preset of screen movies, chosen by measurement.
    static constexpr const char* kEncoderPreset = "superfast";
    // How often `elapsed` is read from the clock while recording.
    static constexpr std::chrono::milliseconds kClockInterval{100};

    explicit ScreenRecorder(QObject* parent = nullptr);
    ScreenRecorder(Dependencies dependencies, QObject* parent = nullptr);
    ~ScreenRecorder() override;

    bool isRecording() const { return isRecording_; }
    // Seconds since the recording started; keeps its last value afterwards.
    double elapsed() const { return elapsed_; }
    // The displays of the last listing, in the display server's order.
    const std::vector<MonitorInfo>& availableDisplays() const { return availableDisplays_; }
    // The recordable windows of the last successful listing, sorted by
    // application name.
    const std::vector<ShareableWindow>& availableWindows() const { return availableWindows_; }
    std::optional<uint32_t> selectedDisplayID() const { return selectedDisplayID_; }
    void setSelectedDisplayID(std::optional<uint32_t> id);
    std::optional<uint32_t> selectedWindowID() const { return selectedWindowID_; }
    void setSelectedWindowID(std::optional<uint32_t> id);
    // True when the session does not let X grabs see the screen (Wayland).
    bool permissionDenied() const { return permissionDenied_; }
    Target target() const { return target_; }
    void setTarget(Target target);
    bool includesAudio() const { return includesAudio_; }
    void setIncludesAudio(bool includesAudio);
    bool showsCursor() const { return showsCursor_; }
    void setShowsCursor(bool showsCursor);

    // Plain fields: changing them notifies nobody.
    // The part of a display to record for target region, in that display's
    // points with the origin at its top-left corner.
    std::optional<QRectF> regionRect;
    std::optional<uint32_t> regionDisplayID;
    // Where the movie goes; empty means the captures folder.
    QString recordingDirectory;
    // Exactly "mp4" selects MPEG-4; anything else a QuickTime movie.
    QString format = QStringLiteral("mov");

    // Lists displays and windows into the published fields. Never fails: a
    // failure empties the displays and is logged.
    QFuture<void> refreshDisplays();
    // The listed display under the pointer, or none; lists nothing.
    std::optional<MonitorInfo> currentDisplay() const;

    // Finishes once the recording runs. Does nothing while a recording is
    // starting or running.
    QFuture<std::expected<void, ScreenRecorderError>> start();
    // Finishes the movie and gives it back as a capture.
    QFuture<std::expected<CapturedAsset, ScreenRecorderError>> stop();

Q_SIGNALS:
    void isRecordingChanged(bool isRecording);
    void elapsedChanged(double elapsed);
    void availableDisplaysChanged();
    void availableWindowsChanged();
    void selectedDisplayIDChanged(std::optional<uint32_t> id);
    void selectedWindowIDChanged(std::optional<uint32_t> id);
    void permissionDeniedChanged(bool permissionDenied);
    void targetChanged(ScreenRecorder::Target target);
    void includesAudioChanged(bool includesAudio);
    void showsCursorChanged(bool showsCursor);
    // After every end of a recording: a stop, a failed stop or a self-stop.
    void recordingEnded();
    // The stream ended without stop() (a closed window, a display server
    // error). The movie, when anything was recorded, is finished and given.
    void stoppedByItself(const QString& reason, const std::optional<CapturedAsset>& movie);
    // The movie could not be written on (a full disk): the recording stopped
    // at once. `why` says so and how much was kept (a cutShort error when
    // anything was); `movie` is what was kept.
    void cutShort(const ScreenRecorderError& why, const std::optional<CapturedAsset>& movie);

private:
    enum class Phase { idle, starting, recording, stopping };
    using StopResult = std::expected<CapturedAsset, ScreenRecorderError>;

    std::expected<void, ScreenRecorderError> startNow();
    void setRecording(bool recording);
    void setElapsed(double elapsed);
    void setPermissionDenied(bool denied);
    void readClock();
    void endedByItself(const QString& reason);
    // Stops the stream and finishes the movie; `then` runs on the main thread
    // with the outcome and, when a write failed, the writer's word on it,
    // after the recorder is idle again.
    void finishRecording(std::function<void(StopResult, std::optional<ScreenRecorderError>)> then);
    ScreenCaptureService& capture();

    Dependencies dependencies_;
    Phase phase_ = Phase::idle;
    std::unique_ptr<ScreenCaptureWriter> writer_;
    std::unique_ptr<ScreenStream> stream_;
    std::chrono::steady_clock::time_point startedAt_{};
    QTimer clockTimer_;

    bool isRecording_ = false;
    double elapsed_ = 0;
    std::vector<MonitorInfo> availableDisplays_;
    std::vector<ShareableWindow> availableWindows_;
    std::optional<uint32_t> selectedDisplayID_;
    std::optional<uint32_t> selectedWindowID_;
    bool permissionDenied_ = false;
    Target target_ = Target::display;
    bool includesAudio_ = true;
    bool showsCursor_ = true;
};
