/*
 * Runs a screen recording from the chosen settings to a finished movie, passing the work between
 * the main thread and one worker queue. A start reads the published fields into a plan on the main
 * thread, lets the worker build the writer and then the stream feeding it, and takes both over
 * once the result is posted back. A stop or a stream's own end goes through one shared finishing
 * step, which closes the stream before the writer. The phase decides which of these calls take
 * effect, and it changes on the main thread, so it needs no lock.
 */
#include "screen/screen_recorder.h"

#include "core/capture_file_naming.h"
#include "core/serial_work_queue.h"
#include "core/when_ready.h"
#include "media/movies/movie_container.h"
#include "platform/files/folder_probe.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "screen/recordable_windows.h"
#include "screen/recording_clock.h"
#include "screen/recording_geometry.h"
#include "screen/screen_capture_writer.h"
#include "screen/screen_stream_loader.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QScreen>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcScreen, "com.renholt.tamsel.screen")

namespace {

// Gives an answer that is known at once in the same form as one still being worked on, so callers
// handle both alike.
template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// The pointer in desktop pixels: Qt keeps a screen's origin in device
// pixels and divides only distances within it by the scale.
std::optional<QPoint> systemPointer() {
    const QPoint logical = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) return std::nullopt;
    const QRect geometry = screen->geometry();
    const qreal scale = screen->devicePixelRatio();
    const QPoint offset = logical - geometry.topLeft();
    // For a screen at (1920, 0) with scale 2, a logical pointer at (2020, 50) has the offset (100,
    // 50), which becomes (200, 100), so the result is (2120, 100). Scaling the whole position
    // instead would move the origin too and miss the screen. Fractions are cut off, not rounded.
    return geometry.topLeft() + QPoint(int(offset.x() * scale), int(offset.y() * scale));
}

bool systemIsWaylandSession() { return recordingSeesNothing(SessionFacts::current()); }

// The pointer leads into the caller's list, so it holds only while that list is unchanged. It is
// null when no id is given and when no display has that number.
const MonitorInfo* listed(const std::vector<MonitorInfo>& displays, std::optional<uint32_t> id) {
    if (!id) return nullptr;
    const auto found = std::find_if(displays.begin(), displays.end(),
                                    [&](const MonitorInfo& display) { return display.number == *id; });
    return found == displays.end() ? nullptr : &*found;
}

}  // namespace

QString ScreenRecorder::rawValue(Target target) {
    switch (target) {
    case Target::display: return QStringLiteral("display");
    case Target::window: return QStringLiteral("window");
    case Target::region: return QStringLiteral("region");
    }
    return {};
}

// Compares against rawValue() rather than keeping a second table, so the two directions cannot
// drift apart. A new target must also be added to this list, or its raw value will not be read
// back. The match is exact, case included: "Window" gives nothing.
std::optional<ScreenRecorder::Target> ScreenRecorder::targetFromRaw(const QString& raw) {
    for (const Target target : {Target::display, Target::window, Target::region}) {
        if (rawValue(target) == raw) return target;
    }
    return std::nullopt;
}

// What one start asks of the stream and the writer.
struct ScreenRecorder::Plan {
    ScreenStreamRequest request;
    ScreenCaptureWriter::Plan writer;
    bool includesAudio = true;
    QSize pixels;  // of the movie
};

// One start's work on the recorder's thread and what it made.
struct ScreenRecorder::Launch {
    Plan plan;
    ScreenCaptureWriter::StopHandler onStopped;
    std::unique_ptr<ScreenCaptureWriter> writer;
    std::unique_ptr<ScreenStream> stream;  // after its sink, so it goes first
    // Starts out as success, so launch() writes to it only when a step fails.
    StartResult outcome;
};

ScreenRecorder::ScreenRecorder(ScreenCaptureService& capture, std::unique_ptr<ScreenStreamSource> streams)
    : ScreenRecorder(capture, std::move(streams), Hooks{}) {}

ScreenRecorder::ScreenRecorder(ScreenCaptureService& capture, std::unique_ptr<ScreenStreamSource> streams,
                               Hooks hooks, QObject* parent)
    : QObject(parent),
      capture_(capture),
      streams_(std::move(streams)),
      hooks_(std::move(hooks)),
      worker_(std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.screen.recorder"))) {
    // Empty hooks are filled once here, so the rest of the class can call them without testing for
    // null.
    if (!hooks_.clock) hooks_.clock = &Clock::system();
    if (!hooks_.pointer) hooks_.pointer = systemPointer;
    if (!hooks_.isWaylandSession) hooks_.isWaylandSession = systemIsWaylandSession;
    if (hooks_.encoderPreset.isEmpty()) hooks_.encoderPreset = QString::fromLatin1(kEncoderPreset);
    clockTimer_.setInterval(kClockInterval);
    connect(&clockTimer_, &QTimer::timeout, this, &ScreenRecorder::readClock);
}

ScreenRecorder::~ScreenRecorder() {
    // A listing or start under way ends first; a start's stream and writer
    // then go with its report, the stream before its sink. An unfinished
    // movie is deleted unless part of it plays, which the next start recovers.
    worker_.reset();
    stream_.reset();
    writer_.reset();
}

// Called directly, not posted to the worker: the queue runs one job at a time, so a posted call
// would sit behind the very job whose wait it should end.
void ScreenRecorder::abandonWaits() {
    streams_->abandonWaits();
    capture_.abandonWaits();
}

void ScreenRecorder::setSelectedDisplayID(std::optional<uint32_t> id) {
    setField(this, selectedDisplayID_, id, &ScreenRecorder::selectedDisplayIDChanged);
}

void ScreenRecorder::setSelectedWindowID(std::optional<uint32_t> id) {
    setField(this, selectedWindowID_, id, &ScreenRecorder::selectedWindowIDChanged);
}

void ScreenRecorder::setTarget(Target target) {
    setField(this, target_, target, &ScreenRecorder::targetChanged);
}

void ScreenRecorder::setIncludesAudio(bool includesAudio) {
    setField(this, includesAudio_, includesAudio, &ScreenRecorder::includesAudioChanged);
}

void ScreenRecorder::setShowsCursor(bool showsCursor) {
    setField(this, showsCursor_, showsCursor, &ScreenRecorder::showsCursorChanged);
}

void ScreenRecorder::setPhase(Phase phase) {
    // Whether a start is under way is derived from the phase and has no field of its own. The old
    // answer is therefore taken before phase_ changes, and setField compares that local copy with
    // the new one.
    bool starting = isStarting();
    phase_ = phase;
    setField(this, starting, isStarting(), &ScreenRecorder::isStartingChanged);
    // Each way back to idle passes here: a plan that failed, a launch that failed and a finished
    // recording. The saved target is emptied before it is applied, so it is restored once and a
    // later recording leaves the target alone.
    if (phase_ == Phase::idle && targetAfterRegion_) setTarget(*std::exchange(targetAfterRegion_, std::nullopt));
}

void ScreenRecorder::recordRegionOnce(const QRectF& rect, uint32_t displayID) {
    assertMainThread();
    // Only a target other than region is remembered. If display was chosen and this is called
    // twice before a recording, the second call finds region already set and keeps display as the
    // one to go back to.
    if (target_ != Target::region) targetAfterRegion_ = target_;
    setTarget(Target::region);
    regionRect = rect;
    // Unlike the target, the selected display is not put back afterwards.
    setSelectedDisplayID(displayID);
    regionDisplayID = displayID;
}

void ScreenRecorder::setRecording(bool recording) {
    setField(this, isRecording_, recording, &ScreenRecorder::isRecordingChanged);
}

void ScreenRecorder::setElapsed(double elapsed) {
    setField(this, elapsed_, elapsed, &ScreenRecorder::elapsedChanged);
}

void ScreenRecorder::setPermissionDenied(bool denied) {
    setField(this, permissionDenied_, denied, &ScreenRecorder::permissionDeniedChanged);
}

QFuture<void> ScreenRecorder::refreshDisplays() {
    assertMainThread();
    if (hooks_.isWaylandSession()) {
        // X grabs of a Wayland session see only other X clients, not the screen.
        qCCritical(lcScreen, "Could not list displays: screen capture needs an X11 session");
        if (!availableDisplays_.empty()) {
            availableDisplays_.clear();
            Q_EMIT availableDisplaysChanged();
        }
        setPermissionDenied(true);
        return QtFuture::makeReadyFuture();
    }
    // One round trip to the display server per window: on the recorder's
    // thread, so a desktop full of windows never holds up the main thread.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    worker_->post([this, service = &capture_, promise] {
        auto content = std::make_shared<std::expected<ShareableContent, ScreenCaptureError>>(service->listShareable());
        const ScreenStreamSource::WindowChoice windowChoice = streams_->windowChoice();
        // The worker hands its results over instead of storing them, because the published fields
        // are read and changed on the main thread without a lock.
        QMetaObject::invokeMethod(
            this,
            [this, service, content, promise, windowChoice] {
                applyListing(*service, std::move(*content), windowChoice);
                // Finished after the fields are filled, so whoever waits on the future, start()
                // among them, reads the new listing.
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return future;
}

std::optional<ScreenRecorderError> ScreenRecorder::windowRecordingUnavailable() const {
    if (windowChoice_ == ScreenStreamSource::WindowChoice::none) return ScreenRecorderError::noWindowSharing();
    return std::nullopt;
}

void ScreenRecorder::applyListing(const ScreenCaptureService& service,
                                  std::expected<ShareableContent, ScreenCaptureError> content,
                                  ScreenStreamSource::WindowChoice windowChoice) {
    // Taken over even when the listing failed, since it comes from the stream source and not from
    // the listing.
    setField(this, windowChoice_, windowChoice, &ScreenRecorder::windowChoiceChanged);
    if (!content) {
        qCCritical(lcScreen, "Could not list displays: %s", qUtf8Printable(content.error().errorDescription()));
        if (!availableDisplays_.empty()) {
            availableDisplays_.clear();
            Q_EMIT availableDisplaysChanged();
        }
        // A failed listing is not a refused one: the flag is raised only for a Wayland session.
        // The windows of the last good listing stay in place.
        setPermissionDenied(false);
        return;
    }
    // Has to come before the comparisons below, so that they work on the listing in the form in
    // which it is published.
    service.placeInPoints(*content);
    if (availableDisplays_ != content->monitors) {
        availableDisplays_ = std::move(content->monitors);
        Q_EMIT availableDisplaysChanged();
    }
    auto windows = RecordableWindows::select(content->windows, QCoreApplication::applicationPid());
    if (availableWindows_ != windows) {
        availableWindows_ = std::move(windows);
        Q_EMIT availableWindowsChanged();
    }
    setPermissionDenied(false);
    // Fills in a choice only where there is none. A selected window that has since closed keeps
    // its ID here, and plan() falls back to the first listed window when it cannot find it.
    if (!selectedWindowID_ && !availableWindows_.empty()) setSelectedWindowID(availableWindows_.front().windowID);
}

// Compares the pointer and the displays in desktop pixels, so a replacement pointer hook must not
// give logical points. Where displays overlap, the first listed one wins.
std::optional<MonitorInfo> ScreenRecorder::currentDisplay() const {
    const std::optional<QPoint> pointer = hooks_.pointer();
    if (!pointer) return std::nullopt;
    for (const MonitorInfo& display : availableDisplays_) {
        if (display.pixels.contains(*pointer)) return display;
    }
    return std::nullopt;
}

// Runs in three steps: plan() on the main thread, launch() on the worker, launched() on the main
// thread again. The returned future is finished by whichever step ends the start, either with its
// error or with success.
QFuture<std::expected<void, ScreenRecorderError>> ScreenRecorder::start() {
    assertMainThread();
    // A start while one is starting or running does nothing.
    if (phase_ != Phase::idle) return readyFuture<StartResult>({});
    // Tested before the phase changes, so a region start without a rectangle fails without
    // isStarting ever turning true.
    if (target_ == Target::region && !regionRect) return readyFuture<StartResult>(std::unexpected(ScreenRecorderError::noDisplay()));
    setPhase(Phase::starting);
    // Drops a reason left by an earlier start that failed, which launched() would otherwise take
    // for the end of this recording.
    endedWhileStarting_.reset();
    auto promise = std::make_shared<QPromise<StartResult>>();
    promise->start();
    auto future = promise->future();

    // Kept as a lambda because it may have to wait for a listing: plan() reads the displays and
    // windows, so it must not run before they are there.
    const auto begin = [this, promise] {
        auto planned = plan();
        if (!planned) {
            setPhase(Phase::idle);
            promise->addResult(std::unexpected(planned.error()));
            promise->finish();
            return;
        }
        auto job = std::make_shared<Launch>();
        job->plan = std::move(*planned);
        // The handler may outlive the recorder, so it holds a guarded pointer and posts to the
        // application object. The pointer is tested on the main thread, where the call runs, and
        // the reason is dropped if the recorder is gone.
        QPointer<ScreenRecorder> self(this);
        job->onStopped = [self](const QString& reason) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, reason] {
                    if (self) self->endedByItself(reason);
                },
                Qt::QueuedConnection);
        };
        // Checking the folder, building and playing the pipeline and opening
        // the encoder wait on the disk, the X server and GStreamer.
        worker_->post([this, job, promise] {
            launch(*streams_, *job);
            // A failed start is taken down here on the worker, so closing a half-built pipeline
            // does not hold up the main thread. The stream goes first because it writes into the
            // writer.
            if (!job->outcome) {
                job->stream.reset();
                job->writer.reset();
            }
            QMetaObject::invokeMethod(this, [this, job, promise] { launched(*job, *promise); }, Qt::QueuedConnection);
        });
    };
    // An earlier listing is used as it is. If the new listing fails, begin still runs, and a
    // display or region target then ends with plan()'s noDisplay error.
    if (availableDisplays_.empty()) {
        whenFinished(refreshDisplays(), this, [begin](const QFuture<void>&) { begin(); });
    } else {
        begin();
    }
    return future;
}

// Copies every setting the start needs into the plan, so changes made while the worker is busy do
// not reach this recording. It runs on the main thread because it reads the published fields and
// Qt's screens.
std::expected<ScreenRecorder::Plan, ScreenRecorderError> ScreenRecorder::plan() const {
    if (target_ == Target::region && !regionRect) return std::unexpected(ScreenRecorderError::noDisplay());

    const DisplayMap map(availableDisplays_, QGuiApplication::screens());
    // Tries the wanted display, then the one under the pointer, then the first listed. With
    // display 7 selected but no longer listed, the recording takes the display the pointer is on
    // instead of failing.
    const auto chooseDisplay = [&](std::optional<uint32_t> wanted) -> std::optional<MonitorInfo> {
        if (const MonitorInfo* display = listed(availableDisplays_, wanted)) return *display;
        if (auto under = currentDisplay()) return under;
        if (!availableDisplays_.empty()) return availableDisplays_.front();
        return std::nullopt;
    };
    const auto scaleOf = [&](uint32_t number) {
        const DisplayMap::Display* display = map.display(number);
        return display ? display->scale : 1.0;
    };

    Plan planned;
    ScreenStreamRequest& request = planned.request;
    request.showsCursor = showsCursor_;
    request.includesAudio = includesAudio_;
    request.frameRate = hooks_.frameRate;
    RecordingGeometry::MovieSize size{};
    switch (target_) {
    case Target::display: {
        const auto display = chooseDisplay(selectedDisplayID_);
        if (!display) return std::unexpected(ScreenRecorderError::noDisplay());
        const double scale = scaleOf(display->number);
        request.area = display->pixels;
        request.display = display->pixels;
        // Takes the size in points together with the scale: 3840x2160 pixels at scale 2 go in as
        // 1920x1080 and 2.
        size = RecordingGeometry::movieSize(QSizeF(display->pixels.size()) / scale, scale);
        break;
    }
    case Target::window: {
        if (windowChoice_ == ScreenStreamSource::WindowChoice::none)
            return std::unexpected(ScreenRecorderError::noWindowSharing());
        if (windowChoice_ == ScreenStreamSource::WindowChoice::pickedByDesktop) {
            // The window, and so its size, is known only once the desktop's
            // picker has shown it: the stream tells it, and the movie takes
            // it at the start. Until then, the display's size.
            const auto display = chooseDisplay(selectedDisplayID_);
            if (!display) return std::unexpected(ScreenRecorderError::noDisplay());
            const double scale = scaleOf(display->number);
            request.desktopPicksWindow = true;
            // Only the size means anything here, as the window's place on the desktop is unknown,
            // so the origin is left at zero.
            request.area = QRect(QPoint(0, 0), display->pixels.size());
            request.display = request.area;
            size = RecordingGeometry::movieSize(QSizeF(display->pixels.size()) / scale, scale);
            break;
        }
        if (availableWindows_.empty()) return std::unexpected(ScreenRecorderError::noWindow());
        auto window = std::find_if(availableWindows_.begin(), availableWindows_.end(),
                                   [this](const ShareableWindow& w) { return selectedWindowID_ == w.windowID; });
        if (window == availableWindows_.end()) window = availableWindows_.begin();
        // The scale comes from the window's own two sizes: 1600 pixels across 800 points give 2. A
        // frame without width counts as scale 1, which avoids a division by zero.
        const double scale = window->frame.width() > 0 ? window->pixels.width() / window->frame.width() : 1.0;
        request.windowID = window->windowID;
        request.area = window->pixels;
        size = RecordingGeometry::movieSize(window->frame.size(), scale);
        break;
    }
    case Target::region: {
        const auto display = chooseDisplay(regionDisplayID);
        if (!display) return std::unexpected(ScreenRecorderError::noDisplay());
        const double scale = scaleOf(display->number);
        const auto pixels = RecordingGeometry::regionPixels(display->pixels, *regionRect, scale);
        if (!pixels) return std::unexpected(ScreenRecorderError::noDisplay());
        request.area = *pixels;
        request.display = display->pixels;
        size = RecordingGeometry::movieSize(regionRect->size(), scale);
        // A region cut by the display's edge records only what lies on it.
        const QSizeF onDisplay = QSizeF(pixels->size()) / scale;
        if (onDisplay.width() < regionRect->width() || onDisplay.height() < regionRect->height())
            size.pixels = RecordingGeometry::movieSize(onDisplay, scale).pixels;
        break;
    }
    }
    // Set after the switch so that it follows the area for each target. This is the size of the
    // incoming pictures, while the writer's settings hold the size of the movie.
    request.frameSize = request.area.size();

    ScreenCaptureWriter::Plan& plan = planned.writer;
    plan.folder = recordingDirectory.isEmpty() ? CaptureFileNaming::outputDirectory() : recordingDirectory;
    plan.container = movieContainerFor(format);
    plan.frameSize = request.frameSize;
    plan.settings.width = size.pixels.width();
    plan.settings.height = size.pixels.height();
    plan.settings.bitRate = size.bitRate;
    plan.settings.frameRate = hooks_.frameRate;
    plan.settings.preset = hooks_.encoderPreset;
    // Slices of one picture, not whole pictures side by side, and each
    // picture rated as a frame: the encoder then holds no picture back (a
    // still screen sends one a second), so a crash loses only the last second.
    plan.settings.threading = MovieWriterSettings::Threading::slices;
    plan.settings.picturesRatedAsFrames = true;
    plan.settings.audioChannels = 2;
    plan.settings.audioBitRate = 128'000;
    // This is only the wish for sound; launch() also asks whether the stream has any.
    planned.includesAudio = includesAudio_;
    planned.pixels = size.pixels;
    return planned;
}

// Static, and handed all it uses, so it cannot touch the recorder's fields from the worker. On
// failure it sets the outcome and returns, leaving whatever it has built in the launch for
// start()'s job to take down.
void ScreenRecorder::launch(ScreenStreamSource& streams, Launch& launch) {
    const QString& folder = launch.plan.writer.folder;
    // Tested apart from the probe below, so that a missing folder is told as such and not as one
    // that refuses files.
    if (!QDir(folder).exists()) {
        launch.outcome = std::unexpected(ScreenRecorderError::platform(
            QStringLiteral("The folder “%1” is not available.").arg(QDir::toNativeSeparators(folder))));
        return;
    }
    // A folder that refuses files ends the recording before it begins, not
    // at the stop.
    if (const auto taken = FolderProbe::takesNewFile(folder, QStringLiteral(".orlune-screen-")); !taken) {
        launch.outcome = std::unexpected(ScreenRecorderError::cannotWrite(folder, taken.error().detail()));
        return;
    }
    // The order is fixed: the stream needs the writer as its sink, and the writer can be opened
    // only after the running stream has told its picture size and whether it has sound.
    launch.writer = std::make_unique<ScreenCaptureWriter>(launch.plan.writer, launch.onStopped);
    auto stream = streams.start(launch.plan.request, *launch.writer);
    if (!stream) {
        launch.outcome = std::unexpected(stream.error());
        return;
    }
    launch.stream = std::move(*stream);
    // A stream that knows its picture size overrides the planned one, which for a window picked by
    // the desktop was merely the display's. This must happen before open(), and plan.pixels
    // follows so that the log tells the real size.
    if (const std::optional<QSize> pictures = launch.stream->pictureSize()) {
        // Whole pixels of the stream, as they come.
        const RecordingGeometry::MovieSize size = RecordingGeometry::movieSize(QSizeF(*pictures), 1.0);
        launch.writer->takeSizes(*pictures, size.pixels, size.bitRate);
        launch.plan.pixels = size.pixels;
    }
    // Sound is written only when it was asked for and the stream carries it; otherwise the movie
    // is opened without it.
    if (auto opened = launch.writer->open(launch.plan.includesAudio && launch.stream->hasAudio()); !opened)
        launch.outcome = std::unexpected(opened.error());
}

void ScreenRecorder::launched(Launch& launch, QPromise<StartResult>& promise) {
    if (!launch.outcome) {
        // Idle again before the promise finishes, so a caller that reacts to the failure can start
        // anew at once.
        setPhase(Phase::idle);
        promise.addResult(launch.outcome);
        promise.finish();
        return;
    }
    writer_ = std::move(launch.writer);
    stream_ = std::move(launch.stream);
    setPhase(Phase::recording);
    setRecording(true);
    // Time counts from this report on the main thread, not from the start of the stream on the
    // worker.
    startedAt_ = hooks_.clock->now();
    setElapsed(0);
    clockTimer_.start();
    qCInfo(lcScreen, "Screen recording started: %dx%d", launch.plan.pixels.width(), launch.plan.pixels.height());
    promise.addResult(StartResult{});
    promise.finish();
    // The stream may have ended before its start was reported here.
    if (const std::optional<QString> reason = std::exchange(endedWhileStarting_, std::nullopt)) endedByItself(*reason);
}

// Measures from the start instead of counting timer ticks, so late or missed ticks add no error:
// started at 10.0 s and read at 12.35 s, it gives 2.35.
void ScreenRecorder::readClock() {
    const auto since = hooks_.clock->now() - startedAt_;
    setElapsed(std::chrono::duration<double>(since).count());
}

QFuture<std::expected<ScreenRecorder::SavedRecording, ScreenRecorderError>> ScreenRecorder::stop() {
    assertMainThread();
    // A recording that is still starting is refused as well: this does not cancel the start.
    if (phase_ != Phase::recording) return readyFuture<StopResult>(std::unexpected(ScreenRecorderError::notRecording()));
    auto promise = std::make_shared<QPromise<StopResult>>();
    auto future = promise->future();
    promise->start();
    // If the recorder goes first, the inner future is cancelled and this step does not run. The
    // promise it holds is then destroyed unfinished, which cancels the caller's future too.
    finishRecording().then(QtFuture::Launch::Sync, [this, promise](Finished finished) {
        // A write failure met as the recording stopped kept what reached the
        // disk: the stop says so, and how much.
        const std::optional<ScreenRecorderError>& interruption = finished.interruption;
        // This replaces a warning that finishRecording() may have set about the stream, so a movie
        // cut short is told in preference to a stream that did not close. Without a movie there is
        // nothing to attach it to, and the error itself is the answer.
        if (finished.result && interruption && interruption->kind() == ScreenRecorderError::Kind::cutShort)
            finished.result->warning = *interruption;
        promise->addResult(std::move(finished.result));
        promise->finish();
        Q_EMIT recordingEnded();
    });
    return future;
}

// The phase decides what becomes of the reason: during a start it is kept for launched(), during a
// recording it ends it, and otherwise it is dropped.
void ScreenRecorder::endedByItself(const QString& reason) {
    if (phase_ == Phase::starting) {
        endedWhileStarting_ = reason;
        return;
    }
    // While stopping, the movie is already being finished; going on would finish it a second time.
    if (phase_ != Phase::recording) return;
    qCCritical(lcScreen, "Stream stopped: %s", qUtf8Printable(reason));
    finishRecording().then(QtFuture::Launch::Sync, [this, reason](const Finished& finished) {
        std::optional<CapturedAsset> movie;
        if (finished.result) movie = finished.result->movie;
        // Just one of the two signals is sent, and a write failure wins over the stream's reason.
        // The movie is empty when nothing could be kept.
        if (finished.interruption)
            Q_EMIT cutShort(*finished.interruption, movie);
        else
            Q_EMIT stoppedByItself(reason, movie);
        Q_EMIT recordingEnded();
    });
}

QFuture<ScreenRecorder::Finished> ScreenRecorder::finishRecording() {
    // Needs a running recording with its writer in place. The phase changes first, so that a
    // second stop() or a late end of the stream is turned away while the movie is being finished.
    setPhase(Phase::stopping);
    // One last reading before the timer stops; otherwise elapsed could stay up to a tick, 100 ms,
    // behind.
    readClock();
    clockTimer_.stop();
    setRecording(false);
    std::optional<ScreenRecorderError> stopFailure;
    if (stream_) {
        // The stream ends before the writer is asked to finish, and is destroyed even if stopping
        // failed, because it refers to the writer as its sink.
        if (auto stopped = stream_->stop(); !stopped) stopFailure = stopped.error();
        stream_.reset();
    }
    // A stream that would not stop still leaves the movie written so far:
    // it is finished and published like any other, and the trouble is told
    // beside it.
    if (stopFailure)
        qCWarning(lcScreen, "The screen stream did not stop: %s", qUtf8Printable(stopFailure->errorDescription()));
    using Written = std::expected<CapturedAsset, ScreenRecorderError>;
    // Cancelled, with no answer, when the recorder goes before the movie is finished.
    auto promise = std::make_shared<QPromise<Finished>>();
    promise->start();
    QFuture<Finished> answer = promise->future();
    auto* watcher = new QFutureWatcher<Written>(this);
    connect(watcher, &QFutureWatcher<Written>::finished, this, [this, watcher, stopFailure, promise] {
        watcher->deleteLater();
        // A cancelled future finishes without a result, and asking it for one would be invalid.
        // Such an end is turned into a write error, so the caller still gets an answer.
        const Written written = watcher->future().resultCount() > 0
                                    ? watcher->future().result()
                                    : Written(std::unexpected(ScreenRecorderError::writeFailed(QStringLiteral("unknown"))));
        StopResult result = written ? StopResult(SavedRecording{*written, std::nullopt})
                                    : StopResult(std::unexpected(written.error()));
        qCInfo(lcScreen, "Screen recording stopped: %lld frames written, %lld dropped, %lld incomplete",
               static_cast<long long>(writer_->framesWritten()), static_cast<long long>(writer_->framesDropped()),
               static_cast<long long>(writer_->buffersIncomplete()));
        if (!result) qCWarning(lcScreen, "The recording ended without a movie: %s", qUtf8Printable(result.error().errorDescription()));
        // Copied out now, like the counts logged above, because the writer is destroyed on the
        // next line.
        const std::optional<ScreenRecorderError> interruption = writer_->interruption();
        writer_.reset();
        // Idle comes before the answer, so those who follow it find the recorder ready and the
        // target from before a one-time region restored.
        setPhase(Phase::idle);
        // Only a kept movie can carry the stream's trouble as a warning; without one, the writer's
        // error is what the caller gets.
        if (result && stopFailure) result->warning = ScreenRecorderError::streamNotClosed(stopFailure->errorDescription());
        promise->addResult(Finished{std::move(result), interruption});
        promise->finish();
    });
    // Set after the connection is made, so that a future which finishes at once is not missed.
    watcher->setFuture(writer_->finish());
    return answer;
}
