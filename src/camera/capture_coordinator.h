#pragma once

#include "camera/capture_feedback.h"
#include "camera/stream/frame_stream.h"
#include "core/capture_context.h"
#include "core/captured_asset.h"
#include "library/photos_backend.h"
#include "platform/desktop/event_sounds.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AudioSampleSlot;
class CaptureCore;
class CaptureEngine;
class CaptureEngineError;
class LatestFrameSlot;
class OrluneState;
class PhotoEngine;
class PhotoLibrary;
class ProfileStore;
class VideoEngine;

// The logic behind the shutter: decides what a press means (a photo, the
// start or end of a recording, a self-timer countdown first, or a refusal),
// builds every capture's settings from the camera state, runs one capture
// engine at a time, stores what it produces and tells the user what happened
// through `feedback`. One instance, on the main thread, for the life of the
// process.
//
// Camera frames reach the current engine on the main thread through a
// latest-frame slot: when the main thread falls behind, older frames are
// dropped, so memory stays flat. Sound crosses in order through a bounded
// slot of its own and goes to the movie engine while one records.
class CaptureCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double recordingSeconds READ recordingSeconds NOTIFY recordingSecondsChanged)
    Q_PROPERTY(std::optional<CaptureFeedback> feedback READ feedback NOTIFY feedbackChanged)
    Q_PROPERTY(std::optional<CapturedAsset> lastAsset READ lastAsset NOTIFY lastAssetChanged)
public:
    using Feedback = CaptureFeedback;

    // What tests may replace; the defaults are the real ones.
    struct Options {
        // The desktop's event sounds; empty gives EventSounds::system().
        std::shared_ptr<EventSounds> sounds;
    };

    // One step of the self-timer countdown, and how long a feedback message
    // stays. Both pass through the TimeScale, as the flash does.
    static constexpr std::chrono::milliseconds kCountdownStep{1000};
    static constexpr std::chrono::milliseconds kFeedbackLifetime{4000};

    CaptureCoordinator(CaptureCore& capture, OrluneState& state, ProfileStore& profiles, PhotoLibrary& library,
                       QObject* parent = nullptr);
    CaptureCoordinator(CaptureCore& capture, OrluneState& state, ProfileStore& profiles, PhotoLibrary& library,
                       Options options, QObject* parent = nullptr);
    ~CaptureCoordinator() override;

    // ---- Operations (the shutter, the countdown overlay, the pause button) ----

    // The shutter press: stops a running recording, or calls off a running
    // countdown; otherwise refuses with a message when the camera is not
    // running, or starts the self-timer when one is set, or takes a photo
    // (photo and portrait) or starts a recording (every other mode) — after
    // the countdown, when there is one, so a movie and its clock begin when
    // it ends. Ignored while a photo is being taken or a recording is being
    // finished.
    void trigger();
    // The same press for a photo whatever the mode (the photo shortcut and
    // the tray's photo rows): a movie mode takes a still too, the mode stays
    // as it is, and no movie starts. A running recording is still stopped.
    void triggerPhoto();
    // Ends a running countdown without a capture; safe when none runs.
    void cancelCountdown();
    // The shutter slid right in photo or portrait mode with the camera running
    // and nothing recording or being taken: switches to video and records at
    // once, without the self-timer.
    void startRecordingFromSlide();
    // Pauses a running recording or resumes a paused one; nothing otherwise.
    void togglePause();
    // Movies a crash or a kill cut short were published at start-up: the
    // user is told, and the gallery lists them. Nothing for zero.
    void announceRecoveredRecordings(int count);

    // ---- Published state ----

    bool isBusy() const { return isBusy_; }
    // The capture being finished is already in the captures folder: only
    // adding it to Photos is left, which may wait on the user's answer.
    bool isOnlyAddingToPhotos() const { return isBusy_ && addingToPhotos_; }
    // The camera state's recording and pause flags, republished.
    bool isRecording() const;
    bool isPaused() const;
    // Seconds since the current recording started; keeps its value after the stop.
    double recordingSeconds() const { return recordingSeconds_; }
    const std::optional<Feedback>& feedback() const { return feedback_; }
    const std::optional<CapturedAsset>& lastAsset() const { return lastAsset_; }

    // The settings a photo taken now would be rendered with: cropped to the
    // chosen aspect whatever the camera's own shape.
    CaptureContext photoContext() const;
    // The settings a movie begun now would be rendered with: as a photo's,
    // except that 4:3 leaves the camera's shape (a recording stays the
    // camera's 16:9 or 4:3; 16:9 and 1:1 crop it).
    CaptureContext movieContext() const;
    // The engine frames go to now: a photo engine while a photo is taken, a
    // movie engine while recording or finishing; none otherwise.
    const CaptureEngine* currentEngine() const;
    // The same engine by its kind: at most one of the two is there.
    const PhotoEngine* photoEngine() const { return photo_.get(); }
    const VideoEngine* movieEngine() const { return movie_.get(); }

    // The start of the message for a capture kept in a folder: why it is not
    // in the photo library ("Photos access is off — saved to "), given the
    // problem the library had, if any; the folder's name follows.
    static QString folderMessage(const std::optional<PhotosError>& problem);

Q_SIGNALS:
    void isBusyChanged(bool busy);
    void isRecordingChanged(bool recording);
    void isPausedChanged(bool paused);
    void recordingSecondsChanged(double seconds);
    void feedbackChanged(const std::optional<CaptureFeedback>& feedback);
    void lastAssetChanged(const std::optional<CapturedAsset>& lastAsset);
    // After every stored capture, and after interrupted recordings are
    // recovered (the root view refreshes the gallery and the widget snapshot).
    void captureStored();
    // A running self-timer countdown was called off: no capture follows.
    void countdownCancelled();

private:
    // What a press asked for: what the mode takes, or a photo in any mode.
    enum class Shot { asMode, photo };

    void press(Shot shot);
    // What photos and movies share; no aspect crop for 4:3.
    CaptureContext sharedContext() const;
    void fire();
    void startCountdown();
    void countdownTick();
    void takePhoto();
    void photoSettled();
    void snapPhoto();
    void startRecording();
    void stopRecording();
    // The engine with `serial` can write no more: its recording stops now.
    void writerFailed(std::uint64_t serial);
    void store(const CapturedAsset& asset, std::function<void()> stored);
    void report(const QString& description);
    void endCapture();
    void showFeedback(const QString& text, bool isError);
    void clearFeedbackLater();
    void startTimer();
    void stopTimer();
    void playSound(EventSounds::Sound sound);

    void setBusy(bool busy);
    void setRecordingSeconds(double seconds);
    void setFeedback(std::optional<Feedback> feedback);

    CaptureCore& capture_;
    OrluneState& state_;
    ProfileStore& profiles_;
    PhotoLibrary& library_;
    Options options_;

    bool isBusy_ = false;
    bool addingToPhotos_ = false;
    double recordingSeconds_ = 0;
    std::optional<Feedback> feedback_;
    std::optional<CapturedAsset> lastAsset_;

    // The current engine, held by its kind; never both.
    std::unique_ptr<PhotoEngine> photo_;
    std::unique_ptr<VideoEngine> movie_;
    std::uint64_t movieSerial_ = 0;  // of the newest movie engine made
    // After the engines, so they stop feeding them before they go.
    std::unique_ptr<LatestFrameSlot> frames_;
    std::unique_ptr<AudioSampleSlot> sound_;

    // A photo whose engine has had no frame yet is taken with the first one
    // that arrives, or given up when none comes in time.
    bool snapOnFrame_ = false;
    QTimer firstFrameLimit_;

    // The press the next fire() answers, also after a countdown.
    Shot pending_ = Shot::asMode;
    QTimer countdownTimer_;
    qint64 countdownLeft_ = 0;
    QTimer recordingClock_;
    std::optional<QElapsedTimer> recordingStarted_;
    QTimer feedbackClear_;
};
