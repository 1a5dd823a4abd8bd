#pragma once

#include "core/captured_asset.h"
#include "media/gstreamer/screen_recorder_error.h"
#include "media/gstreamer/screen_stream_source.h"
#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QPromise>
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
class SerialWorkQueue;

// The screen-recording model. One instance, made at start-up and kept for the
// life of the process; the screen tab, the capture bar and the menu bar drive
// it, and the menu-bar controller and the screen tab follow its recording
// flag. It records a display, one window or a rectangle of a display, with the
// system audio when asked, into an H.264 movie in the recording folder.
// Main thread. What waits on the display server or GStreamer (listing the
// windows; checking the folder, playing the stream and opening the encoder
// for a start) runs on its own "orlune.screen.recorder" thread, one job at a
// time, and reports back to the main thread through the returned futures.
class ScreenRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)
    Q_PROPERTY(bool includesAudio READ includesAudio WRITE setIncludesAudio NOTIFY includesAudioChanged)
    Q_PROPERTY(bool showsCursor READ showsCursor WRITE setShowsCursor NOTIFY showsCursorChanged)

public:
    // What start() records; the raw values are "display", "window", "region".
    enum class Target { display, window, region };
    static QString rawValue(Target target);
    static std::optional<Target> targetFromRaw(const QString& raw);

    // What else the recorder reads; every member left empty takes the
    // system's own.
    struct Hooks {
        // The monotonic clock `elapsed` is read from; must outlive the recorder.
        const Clock* clock = nullptr;
        // The pointer in desktop pixels, when known.
        std::function<std::optional<QPoint>()> pointer;
        // Whether the desktop is a Wayland session not reached through the
        // desktop portal, where X grabs see nothing.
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

    // `capture` lists the displays and windows, on the recorder's thread; it
    // must outlive the recorder. `streams` starts the picture and sound
    // streams (loadScreenStreamSource: X11 grabs, or the desktop portal's
    // PipeWire stream), on the recorder's thread.
    ScreenRecorder(ScreenCaptureService& capture, std::unique_ptr<ScreenStreamSource> streams);
    ScreenRecorder(ScreenCaptureService& capture, std::unique_ptr<ScreenStreamSource> streams, Hooks hooks,
                   QObject* parent = nullptr);
    ~ScreenRecorder() override;

    // A stopped recording whose movie was kept: the movie, and what went
    // wrong on the way without costing it (said beside it, not instead).
    struct SavedRecording {
        CapturedAsset movie;
        std::optional<ScreenRecorderError> warning;
    };

    bool isRecording() const { return isRecording_; }
    // From start() until the recording runs or the start failed.
    bool isStarting() const { return phase_ == Phase::starting; }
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
    // How a window recording chooses its window, as of the last listing:
    // from availableWindows(), or in the desktop's own picker when it starts.
    ScreenStreamSource::WindowChoice windowChoice() const { return windowChoice_; }
    // Why no window can be recorded in this session; none where one can.
    std::optional<ScreenRecorderError> windowRecordingUnavailable() const;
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
    // Points the next recording at a region (points of its display) of a
    // display; once that recording is over, started or not, the target is
    // again the one chosen before, so the screen tab shows its choice.
    void recordRegionOnce(const QRectF& rect, uint32_t displayID);
    // Where the movie goes; empty means the captures folder.
    QString recordingDirectory;
    // Exactly "mp4" selects MPEG-4; anything else a QuickTime movie.
    QString format = QStringLiteral("mov");

    // Lists displays and windows into the published fields, off the main
    // thread; the future finishes once they are filled in. Never fails: a
    // failure empties the displays and is logged. Listings end in the order
    // they were asked for.
    QFuture<void> refreshDisplays();
    // The listed display under the pointer, or none; lists nothing.
    std::optional<MonitorInfo> currentDisplay() const;

    // Finishes once the recording runs; meanwhile isStarting() is true. Does
    // nothing while a recording is starting or running.
    QFuture<std::expected<void, ScreenRecorderError>> start();
    // Finishes the movie and gives it back as a capture. A stream that would
    // not stop still leaves the movie written so far: it is kept and given,
    // with the stream's trouble as its warning.
    QFuture<std::expected<SavedRecording, ScreenRecorderError>> stop();
    // For an application that is ending: a start waiting for the desktop's
    // answer (its sharing dialog) fails at once instead of waiting out its
    // limit, and so does every later one.
    void abandonWaits();

Q_SIGNALS:
    void isRecordingChanged(bool isRecording);
    void isStartingChanged(bool isStarting);
    void elapsedChanged(double elapsed);
    void availableDisplaysChanged();
    void availableWindowsChanged();
    void selectedDisplayIDChanged(std::optional<uint32_t> id);
    void selectedWindowIDChanged(std::optional<uint32_t> id);
    void permissionDeniedChanged(bool permissionDenied);
    void windowChoiceChanged(ScreenStreamSource::WindowChoice choice);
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
    using StartResult = std::expected<void, ScreenRecorderError>;
    using StopResult = std::expected<SavedRecording, ScreenRecorderError>;
    struct Launch;
    struct Plan;

    // What a start asks of the stream and the writer, chosen on the main thread.
    std::expected<Plan, ScreenRecorderError> plan() const;
    // Plays the stream and opens the writer, on the recorder's thread.
    static void launch(ScreenStreamSource& streams, Launch& launch);
    // Back on the main thread: the recording runs, or the start failed.
    void launched(Launch& launch, QPromise<StartResult>& promise);
    void setPhase(Phase phase);
    void setRecording(bool recording);
    void setElapsed(double elapsed);
    void setPermissionDenied(bool denied);
    // A listing of the recorder's thread, on the main thread.
    void applyListing(const ScreenCaptureService& service, std::expected<ShareableContent, ScreenCaptureError> content,
                      ScreenStreamSource::WindowChoice windowChoice);
    void readClock();
    void endedByItself(const QString& reason);
    // What finishing a recording gave: the movie or why there is none, and,
    // when a write failed on the way, the writer's word on it.
    struct Finished {
        StopResult result;
        std::optional<ScreenRecorderError> interruption;
    };
    // Stops the stream and finishes the movie. The answer comes on the main
    // thread once the recorder is idle again, in the same turn: a caller that
    // follows it with QtFuture::Launch::Sync reports the end before anything
    // else can start a recording.
    [[nodiscard]] QFuture<Finished> finishRecording();

    ScreenCaptureService& capture_;
    std::unique_ptr<ScreenStreamSource> streams_;
    Hooks hooks_;
    Phase phase_ = Phase::idle;
    // A stream that ended by itself before its start was reported.
    std::optional<QString> endedWhileStarting_;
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
    std::optional<Target> targetAfterRegion_;
    bool permissionDenied_ = false;
    ScreenStreamSource::WindowChoice windowChoice_ = ScreenStreamSource::WindowChoice::listed;
    Target target_ = Target::display;
    bool includesAudio_ = true;
    bool showsCursor_ = true;
    // Last, so it is joined first: no job runs once the rest goes.
    std::unique_ptr<SerialWorkQueue> worker_;
};
