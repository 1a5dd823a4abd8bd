#include "camera/capture_coordinator.h"

#include "camera/engines/capture_engine_error.h"
#include "camera/engines/cinematic_engine.h"
#include "camera/engines/photo_engine.h"
#include "camera/engines/slo_mo_engine.h"
#include "camera/engines/time_lapse_engine.h"
#include "camera/engines/video_engine.h"
#include "camera/shutter_sound.h"
#include "camera/stream/audio_sample_slot.h"
#include "camera/stream/capture_core.h"
#include "camera/stream/latest_frame_slot.h"
#include "core/capture_file_naming.h"
#include "core/look_catalogue.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "library/photo_library.h"
#include "looks/portrait_processor.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QtConcurrent>

#include <utility>

Q_LOGGING_CATEGORY(lcCoordinator, "com.renholt.tamsel.coordinator")

namespace {

using namespace std::chrono_literals;

// How long a photo waits after its engine became current, so that at least
// one fresh frame has reached it. Camera time: not on the time scale.
constexpr auto kPhotoSettle = 90ms;
// How much longer it waits when no frame has reached it yet (a slow camera,
// or a busy main thread), before the photo is given up.
constexpr auto kFirstFrameLimit = 2s;
// The viewfinder flash, and the thumbnail pulse that outlasts it.
constexpr auto kFlashLength = 90ms;
constexpr auto kPulseAfterFlash = 520ms;
constexpr auto kClockTick = 100ms;

// Sound buffers that may wait for the main thread: a couple of seconds of the
// microphone's 10 to 20 ms buffers.
constexpr std::size_t kSoundSlotCapacity = 200;

std::unique_ptr<VideoEngine> movieEngineFor(const OrluneState& state, MovieSettings movie,
                                            VideoEngine::Hooks hooks) {
    switch (state.mode()) {
    case CaptureMode::cinematic:
        return std::make_unique<CinematicEngine>(
            CinematicSettings{.blurRadius = state.portraitBlur(), .pullSeconds = state.focusPullSeconds()},
            std::move(movie), std::move(hooks));
    case CaptureMode::sloMo:
        return std::make_unique<SloMoEngine>(SloMoSettings{.factor = static_cast<int>(state.sloMoFactor())},
                                             std::move(movie), std::move(hooks));
    case CaptureMode::timeLapse:
        return std::make_unique<TimeLapseEngine>(static_cast<int>(state.timeLapseStride()), std::move(movie),
                                                 std::move(hooks));
    case CaptureMode::video:
    case CaptureMode::photo:
    case CaptureMode::portrait: break;
    }
    return std::make_unique<VideoEngine>(CaptureMode::video, std::move(movie), std::move(hooks));
}

bool isPhotoMode(CaptureMode mode) { return mode == CaptureMode::photo || mode == CaptureMode::portrait; }

}  // namespace

CaptureCoordinator::CaptureCoordinator(CaptureCore& capture, OrluneState& state, ProfileStore& profiles,
                                       PhotoLibrary& library, QObject* parent)
    : CaptureCoordinator(capture, state, profiles, library, Options{}, parent) {}

CaptureCoordinator::CaptureCoordinator(CaptureCore& capture, OrluneState& state, ProfileStore& profiles,
                                       PhotoLibrary& library, Options options, QObject* parent)
    : QObject(parent),
      capture_(capture),
      state_(state),
      profiles_(profiles),
      library_(library),
      options_(std::move(options)),
      frames_(std::make_unique<LatestFrameSlot>()),
      sound_(std::make_unique<AudioSampleSlot>(kSoundSlotCapacity)) {
    if (!options_.sounds) options_.sounds = EventSounds::system();

    // The engine is looked up when the frame arrives on the main thread, so
    // a frame that crosses over during an engine change goes to the new one.
    connect(frames_.get(), &LatestFrameSlot::frameReady, this, [this](const CameraFrame& frame) {
        if (photo_) {
            photo_->receive(frame);
            if (snapOnFrame_) {
                snapOnFrame_ = false;
                firstFrameLimit_.stop();
                snapPhoto();
            }
        }
        if (movie_) movie_->receive(frame);
    });
    frames_->follow(capture_.frames());

    // Sound is not thinned out like frames: every buffer crosses, in order,
    // unless the main thread falls seconds behind.
    connect(sound_.get(), &AudioSampleSlot::bufferReady, this, [this](const AudioSampleBuffer& buffer) {
        if (movie_) movie_->receive(buffer);
    });
    sound_->follow(capture_.audioSamples());

    connect(&state_, &OrluneState::isRecordingChanged, this, &CaptureCoordinator::isRecordingChanged);
    connect(&state_, &OrluneState::isPausedChanged, this, &CaptureCoordinator::isPausedChanged);

    firstFrameLimit_.setSingleShot(true);
    firstFrameLimit_.setInterval(kFirstFrameLimit);
    connect(&firstFrameLimit_, &QTimer::timeout, this, [this] {
        snapOnFrame_ = false;
        snapPhoto();  // without a frame: reported as such
    });
    countdownTimer_.setSingleShot(true);
    connect(&countdownTimer_, &QTimer::timeout, this, [this] {
        --countdownLeft_;
        countdownTick();
    });
    recordingClock_.setInterval(kClockTick);
    connect(&recordingClock_, &QTimer::timeout, this, [this] {
        if (recordingStarted_) setRecordingSeconds(static_cast<double>(recordingStarted_->elapsed()) / 1000.0);
    });
    feedbackClear_.setSingleShot(true);
    connect(&feedbackClear_, &QTimer::timeout, this, [this] { setFeedback(std::nullopt); });
}

void CaptureCoordinator::announceRecoveredRecordings(int count) {
    assertMainThread();
    if (count <= 0) return;
    Q_EMIT captureStored();
    setFeedback(Feedback::info(count == 1 ? QStringLiteral("A recording was recovered")
                                          : QStringLiteral("%1 recordings were recovered").arg(count)));
    clearFeedbackLater();
}

CaptureCoordinator::~CaptureCoordinator() {
    // No more frames or sound for an engine that is about to go.
    sound_.reset();
    frames_.reset();
}

bool CaptureCoordinator::isRecording() const { return state_.isRecording(); }
bool CaptureCoordinator::isPaused() const { return state_.isPaused(); }

const CaptureEngine* CaptureCoordinator::currentEngine() const {
    if (photo_) return photo_.get();
    return movie_.get();
}

// ---- The shutter ----

void CaptureCoordinator::trigger() { press(Shot::asMode); }

void CaptureCoordinator::triggerPhoto() { press(Shot::photo); }

void CaptureCoordinator::press(Shot shot) {
    assertMainThread();
    // A recording can always be ended, also after the camera went away
    // during it: what was recorded is kept.
    if (state_.isRecording() && !isBusy_) {
        QMetaObject::invokeMethod(this, &CaptureCoordinator::stopRecording, Qt::QueuedConnection);
        return;
    }
    // A press during the countdown calls it off, as a tap on the countdown
    // does: nothing is taken and nothing starts recording.
    if (countdownTimer_.isActive()) {
        cancelCountdown();
        return;
    }
    if (!capture_.status().isRunning()) {
        setFeedback(Feedback::error(QStringLiteral("The camera is not running.")));
        return;
    }
    // While a photo is taken or a movie finishes, a press would start a
    // second capture whose engine the first one's clean-up drops.
    if (isBusy_) {
        qCInfo(lcCoordinator) << "Shutter ignored: a capture is being finished";
        // The capture being finished may wait for the user's answer to the
        // Photos question, for as long as they take: the press says so
        // rather than doing nothing. (Taken later, it would be a photo of
        // another moment.)
        if (library_.isAskingForAccess()) {
            setFeedback(Feedback::info(QStringLiteral("Answer the Photos question first.")));
            clearFeedbackLater();
        }
        return;
    }
    pending_ = shot;
    if (state_.timerSeconds() > 0) {
        startCountdown();
        return;
    }
    QMetaObject::invokeMethod(this, &CaptureCoordinator::fire, Qt::QueuedConnection);
}

void CaptureCoordinator::cancelCountdown() {
    assertMainThread();
    const bool counting = countdownTimer_.isActive();
    countdownTimer_.stop();
    state_.setCountdown(std::nullopt);
    if (counting) Q_EMIT countdownCancelled();
}

void CaptureCoordinator::fire() {
    // A capture already under way (a slide to record during the countdown,
    // say) keeps its engine; a second one would orphan it.
    if (photo_ || movie_ || isBusy_) {
        qCInfo(lcCoordinator) << "Capture not started: another one is under way";
        return;
    }
    if (std::exchange(pending_, Shot::asMode) == Shot::photo || isPhotoMode(state_.mode())) {
        takePhoto();
    } else {
        startRecording();
    }
}

// ---- The self-timer ----

void CaptureCoordinator::startCountdown() {
    countdownTimer_.stop();
    countdownLeft_ = state_.timerSeconds();
    countdownTick();
}

void CaptureCoordinator::countdownTick() {
    if (countdownLeft_ > 0) {
        state_.setCountdown(countdownLeft_);
        if (state_.timerSounds()) playSound(countdownLeft_ < 4 ? EventSounds::Sound::tink : EventSounds::Sound::pop);
        countdownTimer_.start(TimeScale::scaled(kCountdownStep));
        return;
    }
    state_.setCountdown(std::nullopt);
    if (state_.timerSounds()) playSound(EventSounds::Sound::glass);
    fire();
}

// ---- Photos ----

void CaptureCoordinator::takePhoto() {
    if (state_.shutterSound()) {
        if (const auto& clip = ShutterSound::sound()) options_.sounds->play(EventSounds::Sound::shutter, *clip);
    }
    setBusy(true);

    PhotoEngine::PostProcess portraitBlur;
    // A photo asked for in a movie mode is an ordinary still.
    const CaptureMode mode = isPhotoMode(state_.mode()) ? state_.mode() : CaptureMode::photo;
    if (mode == CaptureMode::portrait) {
        portraitBlur = [radius = state_.portraitBlur()](const cv::Mat& image) {
            const auto mask = PortraitProcessor::personMask(image, PortraitProcessor::Quality::balanced);
            return mask ? PortraitProcessor::composite(image, *mask, radius) : image;
        };
    }
    auto engine =
        std::make_unique<PhotoEngine>(mode, StillEncoders::standard(), std::move(portraitBlur));
    engine->setCapturing(true);
    photo_ = std::move(engine);

    QTimer::singleShot(kPhotoSettle, this, &CaptureCoordinator::photoSettled);
}

void CaptureCoordinator::photoSettled() {
    if (!photo_) return;
    if (photo_->hasFrame()) {
        snapPhoto();
        return;
    }
    snapOnFrame_ = true;
    firstFrameLimit_.start();
}

void CaptureCoordinator::snapPhoto() {
    if (!photo_) return;
    whenFinished(photo_->snap(photoContext(), state_.format()), this, [this](const QFuture<PhotoEngine::Snapped>& done) {
        if (done.resultCount() == 0) {
            report(CaptureEngineError::encodingFailed(QStringLiteral("The photo was abandoned.")).errorDescription());
            endCapture();
            return;
        }
        const PhotoEngine::Snapped& snapped = done.result();
        if (!snapped) {
            report(snapped.error().errorDescription());
            endCapture();
            return;
        }
        store(*snapped, [this] { endCapture(); });
    });
}

// ---- Recordings ----

void CaptureCoordinator::startRecording() {
    // A movie gets a sound track only when sound is coming.
    // The engine is known by its serial: a failure may be told after another
    // recording has begun.
    const std::uint64_t serial = ++movieSerial_;
    VideoEngine::Hooks hooks;
    // The engine logs the failure, and its finish() gives it with what was kept.
    hooks.onFailure = [this, serial](const CaptureEngineError&) {
        QMetaObject::invokeMethod(this, [this, serial] { writerFailed(serial); }, Qt::QueuedConnection);
    };
    std::unique_ptr<VideoEngine> engine =
        movieEngineFor(state_, MovieSettings{.format = state_.videoFormat(), .soundExpected = capture_.hasAudio()},
                       std::move(hooks));
    // Not current yet: no frame reaches the engine while it starts.
    if (const auto begun = engine->begin(movieContext()); !begun) {
        report(begun.error().errorDescription());
        return;
    }
    movie_ = std::move(engine);
    sound_->takeDropped();
    state_.setIsRecording(true);
    startTimer();
}

void CaptureCoordinator::writerFailed(std::uint64_t serial) {
    // An engine already finishing keeps what it wrote in its finish().
    if (!movie_ || serial != movieSerial_ || isBusy_) return;
    // Stopped at once, as by the shutter: what reached the disk is kept.
    stopRecording();
}

void CaptureCoordinator::startRecordingFromSlide() {
    assertMainThread();
    // Not while a photo is being taken either: the mode would change and no recording follow.
    if (!isPhotoMode(state_.mode()) || state_.isRecording() || isBusy_ || !capture_.status().isRunning()) return;
    state_.setMode(CaptureMode::video);
    pending_ = Shot::asMode;
    QMetaObject::invokeMethod(this, &CaptureCoordinator::fire, Qt::QueuedConnection);
}

void CaptureCoordinator::togglePause() {
    assertMainThread();
    if (!movie_ || !state_.isRecording()) return;
    const bool paused = !movie_->isPaused();
    movie_->setPaused(paused);
    state_.setIsPaused(paused);
}

void CaptureCoordinator::stopRecording() {
    if (!movie_) return;
    setBusy(true);
    stopTimer();
    state_.setIsRecording(false);
    state_.setIsPaused(false);
    if (const auto dropped = sound_->takeDropped(); dropped > 0)
        qCInfo(lcCoordinator, "%llu sound buffers dropped: the main thread fell behind",
               static_cast<unsigned long long>(dropped));
    whenFinished(movie_->finish(), this, [this](const QFuture<VideoEngine::FinishResult>& done) {
        if (done.resultCount() == 0) {
            report(CaptureEngineError::notCapturing().errorDescription());
            endCapture();
            return;
        }
        const VideoEngine::FinishResult& finished = done.result();
        if (!finished) {
            report(finished.error().errorDescription());
            endCapture();
            return;
        }
        store(*finished, [this] {
            const std::optional<CaptureEngineError> interruption =
                movie_ ? movie_->interruption() : std::optional<CaptureEngineError>();
            if (interruption) {
                // A movie cut short says why and how much of it was kept, in
                // place of the plain "saved" notice.
                qCWarning(lcCoordinator, "Recording cut short: %s", qUtf8Printable(interruption->errorDescription()));
                setFeedback(Feedback::error(interruption->errorDescription()));
            } else if (const QString disclosure = movie_ ? movie_->disclosure() : QString(); !disclosure.isEmpty()) {
                // How a changed-speed movie was made replaces the plain "saved" notice.
                setFeedback(Feedback::info(disclosure));
            }
            endCapture();
        });
    });
}

void CaptureCoordinator::endCapture() {
    snapOnFrame_ = false;
    firstFrameLimit_.stop();
    photo_.reset();
    movie_.reset();
    addingToPhotos_ = false;
    setBusy(false);
}

// ---- The recording clock ----

void CaptureCoordinator::startTimer() {
    stopTimer();
    recordingStarted_.emplace();
    recordingStarted_->start();
    setRecordingSeconds(0);
    recordingClock_.start();
}

void CaptureCoordinator::stopTimer() {
    recordingStarted_.reset();
    recordingClock_.stop();
}

// ---- Storing and feedback ----

QString CaptureCoordinator::folderMessage(const std::optional<PhotosError>& problem) {
    // Access off is the usual reason; a library that failed says so instead.
    if (!problem) return QStringLiteral("Photos access is off — saved to ");
    if (problem->kind() == PhotosError::Kind::unavailable)
        return QStringLiteral("The photo library could not be opened — saved to ");
    return QStringLiteral("The capture could not be added to Photos — saved to ");
}

void CaptureCoordinator::store(const CapturedAsset& asset, std::function<void()> stored) {
    addingToPhotos_ = true;
    lastAsset_ = asset;
    Q_EMIT lastAssetChanged(lastAsset_);

    state_.setShutterFlash(true);
    state_.setCapturePulse(true);
    QTimer::singleShot(TimeScale::scaled(kFlashLength), this, [this] {
        state_.setShutterFlash(false);
        QTimer::singleShot(TimeScale::scaled(kPulseAfterFlash), this, [this] { state_.setCapturePulse(false); });
    });

    const bool isVideo = asset.kind == CapturedAsset::Kind::movie;
    whenFinished(library_.save(asset), this,
                 [this, asset, isVideo, stored = std::move(stored)](const QFuture<PhotoLibrary::Destination>& saved) {
                     const auto destination =
                         saved.resultCount() > 0 ? saved.result() : PhotoLibrary::Destination::unknown();
                     profiles_.recordCapture(isVideo);
                     Q_EMIT captureStored();
                     const std::optional<QString> fallback =
                         destination.kind() != PhotoLibrary::Destination::Kind::unknown
                             ? library_.fallbackNotice(asset.url)
                             : std::nullopt;
                     if (fallback) {
                         // Said once, in place of where this capture went.
                         setFeedback(Feedback::info(*fallback));
                     } else {
                         switch (destination.kind()) {
                         case PhotoLibrary::Destination::Kind::photosLibrary:
                             setFeedback(Feedback::info(QStringLiteral("Saved to Photos")));
                             break;
                         case PhotoLibrary::Destination::Kind::folder:
                             setFeedback(Feedback::info(
                                 folderMessage(library_.lastProblem()) +
                                     QFileInfo(QDir::cleanPath(destination.folderPath())).fileName()));
                             break;
                         case PhotoLibrary::Destination::Kind::unknown:
                             setFeedback(Feedback::error(QStringLiteral("The capture could not be saved.")));
                             break;
                         }
                     }
                     clearFeedbackLater();
                     if (stored) stored();
                 });
}

void CaptureCoordinator::report(const QString& description) {
    qCCritical(lcCoordinator, "Capture failed: %s", qUtf8Printable(description));
    setFeedback(Feedback::error(description));
    state_.setIsRecording(false);
    state_.setIsPaused(false);
    stopTimer();
    clearFeedbackLater();
}

void CaptureCoordinator::clearFeedbackLater() { feedbackClear_.start(TimeScale::scaled(kFeedbackLifetime)); }

void CaptureCoordinator::playSound(EventSounds::Sound sound) { options_.sounds->play(sound); }

// ---- Published state ----

CaptureContext CaptureCoordinator::photoContext() const {
    CaptureContext context = sharedContext();
    if (state_.aspect() == OrluneState::Aspect::fourThree) context.aspectRatio = 4.0 / 3.0;
    return context;
}

CaptureContext CaptureCoordinator::movieContext() const {
    CaptureContext context = sharedContext();
    if (state_.aspect() == OrluneState::Aspect::fourThree) context.aspectRatio = std::nullopt;
    return context;
}

CaptureContext CaptureCoordinator::sharedContext() const {
    const CaptureCapabilities& capabilities = capture_.capabilities();
    CaptureContext context;
    context.dimensions = QSizeF(capabilities.maxWidth, capabilities.maxHeight);
    context.frameRate = capabilities.maxFrameRate <= 1 ? 1 : capabilities.maxFrameRate;
    context.mirrored = state_.mirrorCaptures();
    context.filterID = FilterPreset::preset(state_.filterID()).id;
    context.outputDirectory = CaptureFileNaming::outputDirectory();
    context.zoom = state_.zoom();
    context.exposureBias = state_.exposureBias();
    context.effectID = state_.effectID();
    switch (state_.aspect()) {
    case OrluneState::Aspect::fourThree: break;  // each kind of capture decides
    case OrluneState::Aspect::sixteenNine: context.aspectRatio = 16.0 / 9.0; break;
    case OrluneState::Aspect::square: context.aspectRatio = 1.0; break;
    }
    context.styleID = state_.styleID();
    context.nightStrength = state_.nightStrength();
    const bool depthMode = state_.mode() == CaptureMode::portrait || state_.mode() == CaptureMode::cinematic;
    context.portraitBlur = depthMode && state_.depthEnabled() ? state_.portraitBlur() : 0.0F;
    return context;
}

void CaptureCoordinator::setBusy(bool busy) { setField(this, isBusy_, busy, &CaptureCoordinator::isBusyChanged); }

void CaptureCoordinator::setRecordingSeconds(double seconds) {
    setField(this, recordingSeconds_, seconds, &CaptureCoordinator::recordingSecondsChanged);
}

void CaptureCoordinator::setFeedback(std::optional<Feedback> feedback) {
    setField(this, feedback_, std::move(feedback), &CaptureCoordinator::feedbackChanged);
}
