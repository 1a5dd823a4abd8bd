#include "screen/screen_recorder.h"

#include "core/capture_file_naming.h"
#include "core/main_thread.h"
#include "screen/gst_screen_stream_source.h"
#include "screen/recordable_windows.h"
#include "screen/recording_clock.h"
#include "screen/recording_geometry.h"
#include "screen/screen_capture_writer.h"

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

Q_LOGGING_CATEGORY(lcScreen, "com.renholt.tamsel.screen")

namespace {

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
    return geometry.topLeft() + QPoint(int(offset.x() * scale), int(offset.y() * scale));
}

bool systemIsWaylandSession() {
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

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

std::optional<ScreenRecorder::Target> ScreenRecorder::targetFromRaw(const QString& raw) {
    for (const Target target : {Target::display, Target::window, Target::region}) {
        if (rawValue(target) == raw) return target;
    }
    return std::nullopt;
}

ScreenRecorder::ScreenRecorder(QObject* parent) : ScreenRecorder(Dependencies{}, parent) {}

ScreenRecorder::ScreenRecorder(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
    if (!dependencies_.streams) dependencies_.streams = std::make_unique<GstScreenStreamSource>();
    if (!dependencies_.clock) dependencies_.clock = &Clock::system();
    if (!dependencies_.pointer) dependencies_.pointer = systemPointer;
    if (!dependencies_.isWaylandSession) dependencies_.isWaylandSession = systemIsWaylandSession;
    if (dependencies_.encoderPreset.isEmpty()) dependencies_.encoderPreset = QString::fromLatin1(kEncoderPreset);
    clockTimer_.setInterval(kClockInterval);
    connect(&clockTimer_, &QTimer::timeout, this, &ScreenRecorder::readClock);
}

ScreenRecorder::~ScreenRecorder() {
    // The stream goes before its sink. An unfinished movie is deleted unless
    // part of it plays, which the next start recovers.
    stream_.reset();
    writer_.reset();
}

ScreenCaptureService& ScreenRecorder::capture() {
    // Opened on first use: a recorder that never lists never connects.
    if (!dependencies_.capture) dependencies_.capture = ScreenCaptureService::system();
    return *dependencies_.capture;
}

void ScreenRecorder::setSelectedDisplayID(std::optional<uint32_t> id) {
    assertMainThread();
    if (selectedDisplayID_ == id) return;
    selectedDisplayID_ = id;
    Q_EMIT selectedDisplayIDChanged(id);
}

void ScreenRecorder::setSelectedWindowID(std::optional<uint32_t> id) {
    assertMainThread();
    if (selectedWindowID_ == id) return;
    selectedWindowID_ = id;
    Q_EMIT selectedWindowIDChanged(id);
}

void ScreenRecorder::setTarget(Target target) {
    assertMainThread();
    if (target_ == target) return;
    target_ = target;
    Q_EMIT targetChanged(target);
}

void ScreenRecorder::setIncludesAudio(bool includesAudio) {
    assertMainThread();
    if (includesAudio_ == includesAudio) return;
    includesAudio_ = includesAudio;
    Q_EMIT includesAudioChanged(includesAudio);
}

void ScreenRecorder::setShowsCursor(bool showsCursor) {
    assertMainThread();
    if (showsCursor_ == showsCursor) return;
    showsCursor_ = showsCursor;
    Q_EMIT showsCursorChanged(showsCursor);
}

void ScreenRecorder::setRecording(bool recording) {
    if (isRecording_ == recording) return;
    isRecording_ = recording;
    Q_EMIT isRecordingChanged(recording);
}

void ScreenRecorder::setElapsed(double elapsed) {
    if (elapsed_ == elapsed) return;
    elapsed_ = elapsed;
    Q_EMIT elapsedChanged(elapsed);
}

void ScreenRecorder::setPermissionDenied(bool denied) {
    if (permissionDenied_ == denied) return;
    permissionDenied_ = denied;
    Q_EMIT permissionDeniedChanged(denied);
}

QFuture<void> ScreenRecorder::refreshDisplays() {
    assertMainThread();
    const auto emptyDisplays = [this] {
        if (availableDisplays_.empty()) return;
        availableDisplays_.clear();
        Q_EMIT availableDisplaysChanged();
    };
    if (dependencies_.isWaylandSession()) {
        // X grabs of a Wayland session see only other X clients, not the screen.
        qCCritical(lcScreen, "Could not list displays: screen capture needs an X11 session");
        emptyDisplays();
        setPermissionDenied(true);
        return QtFuture::makeReadyFuture();
    }
    auto content = capture().shareableContent();
    if (!content) {
        qCCritical(lcScreen, "Could not list displays: %s", qUtf8Printable(content.error().errorDescription()));
        emptyDisplays();
        setPermissionDenied(false);
        return QtFuture::makeReadyFuture();
    }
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
    if (!selectedWindowID_ && !availableWindows_.empty()) setSelectedWindowID(availableWindows_.front().windowID);
    return QtFuture::makeReadyFuture();
}

std::optional<MonitorInfo> ScreenRecorder::currentDisplay() const {
    const std::optional<QPoint> pointer = dependencies_.pointer();
    if (!pointer) return std::nullopt;
    for (const MonitorInfo& display : availableDisplays_) {
        if (display.pixels.contains(*pointer)) return display;
    }
    return std::nullopt;
}

QFuture<std::expected<void, ScreenRecorderError>> ScreenRecorder::start() {
    assertMainThread();
    using Result = std::expected<void, ScreenRecorderError>;
    // A start while one is starting or running does nothing.
    if (phase_ != Phase::idle) return readyFuture<Result>({});
    phase_ = Phase::starting;
    auto started = startNow();
    if (!started) {
        stream_.reset();
        writer_.reset();
        phase_ = Phase::idle;
    }
    return readyFuture<Result>(std::move(started));
}

std::expected<void, ScreenRecorderError> ScreenRecorder::startNow() {
    if (target_ == Target::region && !regionRect) return std::unexpected(ScreenRecorderError::noDisplay());
    if (availableDisplays_.empty()) refreshDisplays();

    const DisplayMap map(availableDisplays_, QGuiApplication::screens());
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

    ScreenStreamRequest request;
    request.showsCursor = showsCursor_;
    request.includesAudio = includesAudio_;
    request.frameRate = dependencies_.frameRate;
    RecordingGeometry::MovieSize size{};
    switch (target_) {
    case Target::display: {
        const auto display = chooseDisplay(selectedDisplayID_);
        if (!display) return std::unexpected(ScreenRecorderError::noDisplay());
        const double scale = scaleOf(display->number);
        request.area = display->pixels;
        size = RecordingGeometry::movieSize(QSizeF(display->pixels.size()) / scale, scale);
        break;
    }
    case Target::window: {
        if (availableWindows_.empty()) return std::unexpected(ScreenRecorderError::noWindow());
        auto window = std::find_if(availableWindows_.begin(), availableWindows_.end(),
                                   [this](const ShareableWindow& w) { return selectedWindowID_ == w.windowID; });
        if (window == availableWindows_.end()) window = availableWindows_.begin();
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
        size = RecordingGeometry::movieSize(regionRect->size(), scale);
        // A region cut by the display's edge records only what lies on it.
        const QSizeF onDisplay = QSizeF(pixels->size()) / scale;
        if (onDisplay.width() < regionRect->width() || onDisplay.height() < regionRect->height())
            size.pixels = RecordingGeometry::movieSize(onDisplay, scale).pixels;
        break;
    }
    }
    request.frameSize = request.area.size();

    ScreenCaptureWriter::Plan plan;
    plan.folder = recordingDirectory.isEmpty() ? CaptureFileNaming::outputDirectory() : recordingDirectory;
    plan.extension = RecordingGeometry::extension(format);
    plan.frameSize = request.frameSize;
    plan.settings.width = size.pixels.width();
    plan.settings.height = size.pixels.height();
    plan.settings.bitRate = size.bitRate;
    plan.settings.frameRate = dependencies_.frameRate;
    plan.settings.preset = dependencies_.encoderPreset;
    // A full screen at 60 pictures a second needs every picture the
    // processors can encode: whole pictures side by side go further than
    // slices for the same processor time.
    plan.settings.threading = MovieWriterSettings::Threading::pictures;
    plan.settings.audioChannels = 2;
    plan.settings.audioBitRate = 128'000;
    if (!QDir(plan.folder).exists())
        return std::unexpected(ScreenRecorderError::platform(
            QStringLiteral("The folder “%1” is not available.").arg(QDir::toNativeSeparators(plan.folder))));

    QPointer<ScreenRecorder> self(this);
    writer_ = std::make_unique<ScreenCaptureWriter>(plan, [self](const QString& reason) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, reason] {
                if (self) self->endedByItself(reason);
            },
            Qt::QueuedConnection);
    });
    auto stream = dependencies_.streams->start(request, *writer_);
    if (!stream) return std::unexpected(stream.error());
    stream_ = std::move(*stream);
    if (auto opened = writer_->open(includesAudio_ && stream_->hasAudio()); !opened) return std::unexpected(opened.error());

    phase_ = Phase::recording;
    setRecording(true);
    startedAt_ = dependencies_.clock->now();
    setElapsed(0);
    clockTimer_.start();
    qCInfo(lcScreen, "Screen recording started: %dx%d", size.pixels.width(), size.pixels.height());
    return {};
}

void ScreenRecorder::readClock() {
    const auto since = dependencies_.clock->now() - startedAt_;
    setElapsed(std::chrono::duration<double>(since).count());
}

QFuture<std::expected<CapturedAsset, ScreenRecorderError>> ScreenRecorder::stop() {
    assertMainThread();
    if (phase_ != Phase::recording) return readyFuture<StopResult>(std::unexpected(ScreenRecorderError::notRecording()));
    auto promise = std::make_shared<QPromise<StopResult>>();
    auto future = promise->future();
    promise->start();
    finishRecording([this, promise](StopResult result, std::optional<ScreenRecorderError>) {
        promise->addResult(std::move(result));
        promise->finish();
        Q_EMIT recordingEnded();
    });
    return future;
}

void ScreenRecorder::endedByItself(const QString& reason) {
    if (phase_ != Phase::recording) return;
    qCCritical(lcScreen, "Stream stopped: %s", qUtf8Printable(reason));
    finishRecording([this, reason](StopResult result, std::optional<ScreenRecorderError> interruption) {
        std::optional<CapturedAsset> movie;
        if (result) movie = *result;
        if (interruption)
            Q_EMIT cutShort(*interruption, movie);
        else
            Q_EMIT stoppedByItself(reason, movie);
        Q_EMIT recordingEnded();
    });
}

void ScreenRecorder::finishRecording(std::function<void(StopResult, std::optional<ScreenRecorderError>)> then) {
    phase_ = Phase::stopping;
    readClock();
    clockTimer_.stop();
    setRecording(false);
    std::optional<ScreenRecorderError> stopFailure;
    if (stream_) {
        if (auto stopped = stream_->stop(); !stopped) stopFailure = stopped.error();
        stream_.reset();
    }
    // A stream that would not stop still leaves the movie written so far:
    // it is finished and published like any other.
    auto* watcher = new QFutureWatcher<StopResult>(this);
    connect(watcher, &QFutureWatcher<StopResult>::finished, this, [this, watcher, stopFailure, then = std::move(then)] {
        watcher->deleteLater();
        StopResult result = watcher->future().resultCount() > 0
                                ? watcher->future().result()
                                : StopResult(std::unexpected(ScreenRecorderError::writeFailed(QStringLiteral("unknown"))));
        qCInfo(lcScreen, "Screen recording stopped: %lld frames written, %lld dropped, %lld incomplete",
               static_cast<long long>(writer_->framesWritten()), static_cast<long long>(writer_->framesDropped()),
               static_cast<long long>(writer_->buffersIncomplete()));
        if (!result) qCWarning(lcScreen, "The recording ended without a movie: %s", qUtf8Printable(result.error().errorDescription()));
        const std::optional<ScreenRecorderError> interruption = writer_->interruption();
        writer_.reset();
        phase_ = Phase::idle;
        if (stopFailure) result = std::unexpected(*stopFailure);
        then(std::move(result), interruption);
    });
    watcher->setFuture(writer_->finish());
}
