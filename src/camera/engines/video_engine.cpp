#include "camera/engines/video_engine.h"

#include "core/capture_file_naming.h"
#include "core/serial_work_queue.h"
#include "looks/render_pipeline.h"
#include "media/movies/movie_salvage.h"
#include "media/movies/movie_writer.h"
#include "media/sound/audio_track_encoder.h"
#include "platform/files/folder_probe.h"
#include "platform/system/free_memory.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QUuid>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcVideo, "com.renholt.tamsel.video")

namespace {

using namespace std::chrono_literals;

// Pictures timed by capture time use the usual 90 kHz video clock.
constexpr AVRational kCaptureTimeBase{1, 90000};

const QString kPartPrefix = QStringLiteral(".orlune-recording-");
const QString kPartSuffix = QStringLiteral(".part");

// The writer's and the renderer's threads, their stacks in ordinary pages
// like the encoder's.
std::unique_ptr<SerialWorkQueue> makeQueue(const QString& name) {
    FreeMemory::keepPagesSmall();
    return std::make_unique<SerialWorkQueue>(name);
}

}  // namespace

bool VideoEngine::isRecordingPartFile(const QString& fileName) {
    return fileName.startsWith(kPartPrefix) && fileName.endsWith(kPartSuffix);
}

VideoEngine::VideoEngine(CaptureMode mode, MovieSettings settings, Hooks hooks)
    : CaptureEngine(mode),
      hooks_(std::move(hooks)),
      settings_(std::move(settings)),
      queue_(makeQueue(QStringLiteral("orlune.camera.writer"))),
      renderQueue_(makeQueue(QStringLiteral("orlune.camera.render"))) {}

// An engine dropped while it records (the application quits in a hurry)
// leaves its movie as far as it plays, for the next start to recover.
VideoEngine::~VideoEngine() { stopWriting(); }

void VideoEngine::stopWriting() {
    // Rendering first: its work posts to the writer.
    renderQueue_.reset();
    queue_.reset();
}

void VideoEngine::postAfterRendering(std::function<void()> work) {
    renderQueue_->post([this, work = std::move(work)]() mutable { queue_->post(std::move(work)); });
}

std::int64_t VideoEngine::bitRate(int width, int height) {
    const auto pixels = std::int64_t(width) * std::int64_t(height);
    return std::max<std::int64_t>(2'000'000, std::int64_t(double(pixels) * 0.12 * 30));
}

double VideoEngine::outputFrameRate() const { return context() ? context()->frameRate : 30.0; }

int VideoEngine::timeScale() const { return std::max(1, int(outputFrameRate())); }

std::vector<cv::Mat> VideoEngine::transform(const cv::Mat& image, const CaptureContext&) { return {image}; }

std::expected<void, CaptureEngineError> VideoEngine::begin(const CaptureContext& context) {
    setContext(context);
    sourceFrameCount_ = 0;
    framesDropped_ = 0;
    soundDropped_ = 0;
    timeline_ = {};

    Plan plan;
    plan.container = movieContainerFor(format());
    // The folder the coordinator chose for this capture, else the captures folder.
    plan.folder = context.outputDirectory.isEmpty() ? CaptureFileNaming::outputDirectory() : context.outputDirectory;
    if (!QDir(plan.folder).exists())
        return std::unexpected(CaptureEngineError::writerSetupFailed(
            QStringLiteral("The folder “%1” is not available.").arg(plan.folder)));
    // A folder that refuses files ends the recording before it begins, not
    // at the stop.
    if (const auto taken = FolderProbe::takesNewFile(plan.folder, kPartPrefix); !taken)
        return std::unexpected(CaptureEngineError::cannotWrite(plan.folder, taken.error().detail()));
    // Hidden and without a movie extension, so the gallery never lists a
    // movie that is still being written.
    plan.temporaryPath = QDir(plan.folder).filePath(kPartPrefix +
                                                    QUuid::createUuid().toString(QUuid::WithoutBraces) + kPartSuffix);
    plan.began = QDateTime::currentDateTimeUtc();
    if (!av_guess_format(muxerName(plan.container), nullptr, nullptr))
        return std::unexpected(CaptureEngineError::writerSetupFailed(
            QStringLiteral("The %1 container is not available.").arg(toRaw(plan.container))));
    if (!avcodec_find_encoder_by_name("libx264"))
        return std::unexpected(
            CaptureEngineError::writerSetupFailed(QStringLiteral("No H.264 encoder is available.")));
    plan.withAudio = wantsAudio() && settings_.soundExpected;
    plan_ = plan;

    begun_ = true;
    setCapturing(true);
    // Opening the encoder takes a while; done now, the first frames need not wait for it.
    queue_->post([this, context] { prepareWriter(context); });
    return {};
}

void VideoEngine::prepareWriter(const CaptureContext& context) {
    const int width = int(context.dimensions.width());
    const int height = int(context.dimensions.height());
    if (started_ || failure_ || width < 2 || height < 2) return;
    // The movie's size is that of a rendered picture of the camera's size.
    // The picture goes back to the system before the encoder opens, rather
    // than staying in the pool for the whole recording: camera frames are
    // the camera's own buffers, and the writer takes 4:2:0 pictures.
    cv::Size size;
    {
        FreeMemory::returnLargeBlocksWhenFreed();
        cv::Mat probe;
        try {
            probe.create(height, width, CV_8UC4);
        } catch (const cv::Exception&) {
            return;
        }
        probe.setTo(cv::Scalar(0, 0, 0, 255));
        size = Looks::process(probe, context).size();
    }
    if (size.width < 2 || size.height < 2) return;
    startWriter(size);
}

void VideoEngine::setPaused(bool paused, std::chrono::steady_clock::time_point at) {
    if (paused == isPaused_) return;
    isPaused_ = paused;
    if (paused)
        timeline_.pause(at);
    else
        timeline_.resume(at);
}

void VideoEngine::receive(const CameraFrame& frame) {
    if (!isCapturing() || isPaused_ || !context() || !begun_ || frame.empty()) return;
    ++sourceFrameCount_;
    if (sourceFrameCount_ % std::max(1, frameStride()) != 0) return;
    // A writer that has fallen behind loses this frame instead of queueing it.
    if (framesAwaitingRender_.load(std::memory_order_relaxed) >= kMaxFramesInFlight ||
        framesInFlight_.load(std::memory_order_relaxed) >= maxFramesInFlight()) {
        ++framesDropped_;
        return;
    }
    const auto movieTime = timeline_.stamp(frame.capturedAt);
    // In flight until written: the bound holds for the frames waiting to be
    // rendered and the pictures waiting for the encoder together.
    framesInFlight_.fetch_add(1, std::memory_order_relaxed);
    framesAwaitingRender_.fetch_add(1, std::memory_order_relaxed);
    renderQueue_->post([this, frame, context = *context(), movieTime] { render(frame, context, movieTime); });
}

void VideoEngine::receive(const AudioBuffer& audio) {
    if (!isCapturing() || isPaused_ || !wantsAudio() || !timeline_.hasStarted() || !audio.isValid()) return;
    if (!plan_.withAudio) return;
    const auto length = std::chrono::microseconds(
        std::int64_t(audio.frameCount()) * 1'000'000 / std::max(1, audio.sampleRate));
    if (soundInFlightUs_.load(std::memory_order_relaxed) + length.count() >
        std::chrono::duration_cast<std::chrono::microseconds>(kMaxSoundInFlight).count()) {
        ++soundDropped_;
        return;
    }
    const auto movieTime = *timeline_.position(audio.capturedAt);
    soundInFlightUs_.fetch_add(length.count(), std::memory_order_relaxed);
    // Behind the frames queued before it, as it was captured after them.
    postAfterRendering([this, audio, movieTime, length] {
        appendAudio(audio, movieTime);
        soundInFlightUs_.fetch_sub(length.count(), std::memory_order_relaxed);
    });
}

bool VideoEngine::startWriter(cv::Size firstImage) {
    // The movie takes the size of the first rendered picture (an aspect crop
    // makes it smaller than the camera's), cut to even numbers for 4:2:0.
    MovieWriterSettings settings;
    settings.path = plan_.temporaryPath;
    settings.container = plan_.container;
    settings.width = firstImage.width & ~1;
    settings.height = firstImage.height & ~1;
    settings.bitRate = bitRate(settings.width, settings.height);
    settings.frameRate = outputFrameRate();
    settings.timeBase = stampsCaptureTimes() ? kCaptureTimeBase : AVRational{1, timeScale()};
    settings.preset = QString::fromLatin1(kEncoderPreset);
    settings.withAudio = plan_.withAudio;
    auto writer = MovieWriter::create(settings);
    if (!writer) {
        qCCritical(lcVideo, "startWriting failed: %s", qUtf8Printable(writer.error().errorDescription()));
        fail(writeError(writer.error()));
        return false;
    }
    writer_ = std::move(*writer);
    started_ = true;
    return true;
}

void VideoEngine::render(const CameraFrame& frame, const CaptureContext& context,
                         std::chrono::microseconds movieTime) {
    Rendered rendered;
    {
        const cv::Mat image = Looks::process(frame.pixels, context);
        if (!image.empty() && image.cols >= 2 && image.rows >= 2) {
            rendered.size = image.size();
            for (const cv::Mat& picture : transform(image, context)) {
                auto converted = converter_.convert(picture);
                if (!converted) {
                    rendered.converted = false;
                    break;
                }
                rendered.pictures.push_back(std::move(*converted));
            }
        }
    }
    // Only the converted pictures wait for the writer; the camera's buffer
    // (held by `frame` and the rendered image) goes back when this returns.
    queue_->post([this, rendered = std::move(rendered), movieTime]() mutable {
        write(std::move(rendered), movieTime);
        framesInFlight_.fetch_sub(1, std::memory_order_relaxed);
    });
    framesAwaitingRender_.fetch_sub(1, std::memory_order_relaxed);
}

int VideoEngine::maxFramesInFlight() const {
    if (stampsCaptureTimes() || !context()) return kMaxFramesInFlight;
    const std::int64_t pictureBytes = std::int64_t(context()->dimensions.width()) *
                                      std::int64_t(context()->dimensions.height()) * 3 / 2 *
                                      std::max(1, picturesPerRenderedFrame());
    if (pictureBytes <= 0) return kMaxFramesInFlight;
    return int(std::max<std::int64_t>(kMaxFramesInFlight, kCountedBacklogBytes / pictureBytes));
}

void VideoEngine::write(Rendered rendered, std::chrono::microseconds movieTime) {
    // After a failure the recording is over: the frames still queued go quietly.
    if (failure_) return;
    if (rendered.size.empty()) return;
    // A writer prepared for another size than the camera really sends is
    // made again, as long as nothing has been written.
    if (started_ && frameIndex_ == 0 &&
        ((rendered.size.width & ~1) != writer_->width() || (rendered.size.height & ~1) != writer_->height())) {
        writer_.reset();
        started_ = false;
    }
    if (!started_ && !startWriter(rendered.size)) return;
    if (!rendered.converted) {
        fail(CaptureEngineError::cannotWrite(plan_.folder,
                                             MovieError(MovieError::Kind::conversionFailed).errorDescription()));
        return;
    }

    rendered.pictures = complete(std::move(rendered.pictures));
    const std::int64_t firstPts =
        stampsCaptureTimes() ? av_rescale_q(movieTime.count(), AVRational{1, 1'000'000}, kCaptureTimeBase) : 0;
    const std::int64_t step = std::max<std::int64_t>(
        1, std::llround(double(kCaptureTimeBase.den) / std::max(1.0, outputFrameRate())));
    for (std::size_t i = 0; i < rendered.pictures.size(); ++i) {
        const PlanarPicture& picture = rendered.pictures[i];
        const std::int64_t pts = stampsCaptureTimes() ? firstPts + std::int64_t(i) * step : frameIndex_;
        if (auto appended = writer_->appendVideo(picture.luma, picture.u, picture.v, pts); !appended) {
            fail(writeError(appended.error()));
            return;
        }
        ++frameIndex_;
    }
}

void VideoEngine::fail(const CaptureEngineError& error) {
    if (failure_) return;
    failure_ = error;
    qCCritical(lcVideo, "Recording ended: %s", qUtf8Printable(error.errorDescription()));
    if (hooks_.onFailure) hooks_.onFailure(error);
}

CaptureEngineError VideoEngine::writeError(const MovieError& error) const {
    if (error.kind() == MovieError::Kind::diskFull) return CaptureEngineError::diskFull(plan_.folder);
    return CaptureEngineError::cannotWrite(plan_.folder, error.errorDescription());
}

void VideoEngine::appendAudio(const AudioBuffer& audio, std::chrono::microseconds movieTime) {
    if (failure_ || soundFailed_ || !started_ || !writer_ || !writer_->hasAudio()) return;
    const std::int64_t startSample =
        av_rescale_q(movieTime.count(), AVRational{1, 1'000'000}, AVRational{1, AudioTrackEncoder::kSampleRate});
    if (auto appended = writer_->appendAudio(audio, startSample); !appended) {
        // The pictures go on; a file that fails says so at the next picture.
        soundFailed_ = true;
        qCWarning(lcVideo) << "Recording goes on without sound:" << appended.error().errorDescription();
    }
}

QFuture<VideoEngine::FinishResult> VideoEngine::finish() {
    if (!isCapturing() || !begun_)
        return QtFuture::makeReadyFuture<FinishResult>(std::unexpected(CaptureEngineError::notCapturing()));
    setCapturing(false);
    if (framesDropped_ > 0 || soundDropped_ > 0)
        qCInfo(lcVideo, "The writer fell behind: %lld frames of %lld and %lld sound buffers dropped",
               static_cast<long long>(framesDropped_), static_cast<long long>(sourceFrameCount_),
               static_cast<long long>(soundDropped_));
    auto promise = std::make_shared<QPromise<FinishResult>>();
    QFuture<FinishResult> future = promise->future();
    promise->start();
    postAfterRendering([this, promise] {
        promise->addResult(finishOnWriterThread());
        promise->finish();
    });
    return future;
}

VideoEngine::FinishResult VideoEngine::finishOnWriterThread() {
    if (failure_) return salvage(*failure_);
    if (!started_ || !writer_ || frameIndex_ == 0) {
        writer_.reset();  // deletes a file prepared for pictures that never came
        return std::unexpected(CaptureEngineError::encodingFailed(QStringLiteral("No frames were recorded.")));
    }
    if (const auto completed = writer_->finish(); !completed) {
        const CaptureEngineError cause = writeError(completed.error());
        qCCritical(lcVideo, "Recording ended: %s", qUtf8Printable(cause.errorDescription()));
        return salvage(cause);
    }
    writer_.reset();
    // The encoder's buffers and the frames of the recording are gone; the
    // memory they took goes back too, or every recording would leave some.
    FreeMemory::returnToSystem();
    const auto published = CaptureFileNaming::publishCaptureFile(plan_.temporaryPath, toRaw(plan_.container), plan_.folder, plan_.began);
    if (!published) {
        qCWarning(lcVideo, "The finished recording could not be named: %s",
                  qUtf8Printable(published.error().errorDescription()));
        // The movie is whole (a folder turned read-only, say): it is left
        // under its hidden name for the recovery at the next start.
        if (QFileInfo::exists(plan_.temporaryPath))
            return std::unexpected(CaptureEngineError::keptUnnamed(
                QStringLiteral("The recording could not be named in %1: %2")
                    .arg(QDir::toNativeSeparators(plan_.folder), published.error().errorDescription())));
        return std::unexpected(CaptureEngineError::encodingFailed(published.error().errorDescription()));
    }
    return CapturedAsset::make(*published, CapturedAsset::Kind::movie, mode());
}

VideoEngine::FinishResult VideoEngine::salvage(const CaptureEngineError& cause) {
    // What reached the disk before the failure is the user's: the file is
    // cut back to its last complete fragment and published, never deleted.
    if (!writer_) return std::unexpected(cause);
    writer_->abandon();
    writer_.reset();
    FreeMemory::returnToSystem();
    const auto kept = MovieSalvage::cut(plan_.temporaryPath);
    if (!kept || !kept->isPlayable()) {
        QFile::remove(plan_.temporaryPath);
        return std::unexpected(cause);
    }
    const auto published = CaptureFileNaming::publishCaptureFile(plan_.temporaryPath, toRaw(plan_.container), plan_.folder, plan_.began);
    if (!published) {
        // Left for the recovery at the next start, which tries again; the
        // user is told it is there.
        qCWarning(lcVideo, "The kept part of the recording could not be named: %s",
                  qUtf8Printable(published.error().errorDescription()));
        return std::unexpected(CaptureEngineError::keptUnnamed(cause.errorDescription()));
    }
    interruption_ = CaptureEngineError::cutShort(cause, std::max(1, int(std::lround(kept->keptSeconds))));
    qCInfo(lcVideo, "Kept %d fragments (%.1f s) of the recording as %s", kept->fragments, kept->keptSeconds,
           qUtf8Printable(*published));
    return CapturedAsset::make(*published, CapturedAsset::Kind::movie, mode());
}
