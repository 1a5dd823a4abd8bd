#include "screen/screen_capture_writer.h"

#include "core/capture_file_naming.h"
#include "core/serial_work_queue.h"
#include "media/movies/movie_salvage.h"
#include "media/sound/audio_track_encoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QUuid>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

namespace {

// Pictures are timed on the usual 90 kHz video clock.
constexpr AVRational kVideoTimeBase{1, 90000};

const QString kPartPrefix = QStringLiteral(".orlune-screen-");
const QString kPartSuffix = QStringLiteral(".part");

bool wellFormed(const ScreenVideoBuffer& buffer) {
    if (buffer.pixels.empty()) return false;
    switch (buffer.layout) {
    case ScreenVideoBuffer::Layout::bgra: return buffer.pixels.type() == CV_8UC4;
    case ScreenVideoBuffer::Layout::i420: {
        const cv::Size half((buffer.pixels.cols + 1) / 2, (buffer.pixels.rows + 1) / 2);
        return buffer.pixels.type() == CV_8UC1 &&
               std::ranges::all_of(buffer.chroma, [&](const cv::Mat& plane) {
                   return plane.type() == CV_8UC1 && plane.size() == half;
               });
    }
    }
    return false;
}

}  // namespace

bool ScreenCaptureWriter::isPartFile(const QString& fileName) {
    return fileName.startsWith(kPartPrefix) && fileName.endsWith(kPartSuffix);
}

ScreenCaptureWriter::ScreenCaptureWriter(Plan plan, StopHandler onStopped)
    : plan_(std::move(plan)),
      // Hidden and without a movie extension, so the gallery never lists a
      // movie that is still being written.
      temporaryPath_(QDir(plan_.folder).filePath(kPartPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                 kPartSuffix)),
      onStopped_(std::move(onStopped)),
      queue_(std::make_unique<SerialWorkQueue>(QString::fromLatin1(kThreadName))) {}

ScreenCaptureWriter::~ScreenCaptureWriter() {
    {
        std::lock_guard lock(roomMutex_);
        accepting_ = false;
    }
    room_.notify_all();
    queue_.reset();  // joins the thread before the movie goes
    // An unfinished movie deletes its file unless part of it plays; that part
    // is left for the next start to recover.
    movie_.reset();
}

void ScreenCaptureWriter::takeSizes(QSize frameSize, QSize pixels, std::int64_t bitRate) {
    // Read by video() only once open() has set accepting_.
    plan_.frameSize = frameSize;
    plan_.settings.width = pixels.width();
    plan_.settings.height = pixels.height();
    plan_.settings.bitRate = bitRate;
}

std::expected<void, ScreenRecorderError> ScreenCaptureWriter::open(bool withAudio) {
    MovieWriterSettings settings = plan_.settings;
    settings.path = temporaryPath_;
    settings.container = plan_.container;
    settings.timeBase = kVideoTimeBase;
    settings.withAudio = withAudio;
    auto movie = MovieWriter::create(settings);
    if (!movie) {
        switch (movie.error().kind()) {
        case MovieError::Kind::invalidSize:
        case MovieError::Kind::noVideoEncoder:
        case MovieError::Kind::videoTrackRejected: return std::unexpected(ScreenRecorderError::writerRejected());
        default: return std::unexpected(ScreenRecorderError::platform(movie.error().errorDescription()));
        }
    }
    movie_ = std::move(*movie);
    hasAudio_ = movie_->hasAudio();
    accepting_ = true;
    return {};
}

void ScreenCaptureWriter::video(ScreenVideoBuffer buffer) {
    if (!accepting_) return;
    if (buffer.incomplete || !wellFormed(buffer) || buffer.pixels.cols != plan_.frameSize.width() ||
        buffer.pixels.rows != plan_.frameSize.height()) {
        ++buffersIncomplete_;
        return;
    }
    // A writer that has fallen behind loses this picture instead of queueing it.
    if (framesQueued_.load() >= kQueuedFrames) {
        ++framesDropped_;
        return;
    }
    ++framesQueued_;
    queue_->post([this, buffer = std::move(buffer)] {
        writeVideo(buffer);
        {
            // Under the lock, so a waiter between its check and its wait still hears it.
            std::lock_guard lock(roomMutex_);
            --framesQueued_;
        }
        room_.notify_all();
    });
}

bool ScreenCaptureWriter::skipsPicture() {
    // Until the writer opens, pictures go through and video() ignores them:
    // a source that set up its conversion on them has it ready when the
    // recording starts, instead of delaying the first pictures.
    const auto hasRoom = [this] { return !accepting_ || framesQueued_.load() < kQueuedFrames; };
    if (hasRoom()) return false;
    // An encoder that stalls for a moment delays the source, whose late
    // grabs keep their slots; only a longer stall loses this one.
    std::unique_lock lock(roomMutex_);
    if (room_.wait_for(lock, kRoomWait, hasRoom)) return false;
    ++framesDropped_;
    return true;
}

void ScreenCaptureWriter::picturesMissed(std::int64_t count) {
    if (accepting_) framesDropped_ += count;
}

void ScreenCaptureWriter::audio(ScreenAudioBuffer buffer) {
    if (!accepting_) return;
    if (buffer.incomplete || !buffer.sound.isValid()) {
        ++buffersIncomplete_;
        return;
    }
    queue_->post([this, buffer = std::move(buffer)] { writeAudio(buffer); });
}

void ScreenCaptureWriter::stoppedByItself(const QString& reason) {
    if (stopReported_.exchange(true)) return;
    if (onStopped_) onStopped_(reason);
}

void ScreenCaptureWriter::writeVideo(const ScreenVideoBuffer& buffer) {
    if (failure_ || !movie_) return;
    // Two pictures closer than the frame rate allows (grabs that came in a
    // burst) would show one of them for a moment only: the later is left out.
    const auto interval = ScreenStreamRequest::pictureInterval(int(std::lround(plan_.settings.frameRate)));
    if (lastPicture_ && buffer.time - *lastPicture_ < interval) {
        ++framesDropped_;
        return;
    }
    const bool first = !timeZero_;
    if (first) timeZero_ = buffer.time;
    // Each picture sits on the frame grid: times off it (a still screen's
    // pictures come when the grabber's clock says, not on a frame) make
    // players guess a wrong rate and re-time the pictures badly. The grid
    // never brings two pictures closer than one interval.
    const std::int64_t step = av_rescale_q(interval.count(), AVRational{1, 1'000'000'000}, kVideoTimeBase);
    const auto offset = buffer.time - *timeZero_;
    std::int64_t pts = std::llround(double(offset.count()) / double(interval.count())) * step;
    if (lastPicture_) pts = std::max(pts, lastPts_ + step);
    const auto appended = buffer.layout == ScreenVideoBuffer::Layout::i420
                              ? movie_->appendVideo(buffer.pixels, buffer.chroma[0], buffer.chroma[1], pts)
                              : movie_->appendVideo(buffer.pixels, pts);
    if (!appended) {
        fail(appended.error());
        return;
    }
    lastPicture_ = buffer.time;
    lastPts_ = pts;
    ++framesWritten_;
    if (first) {
        // The sound that came before the first picture: what of it belongs
        // after the picture's time goes in, the rest is cut.
        std::deque<ScreenAudioBuffer> early;
        early.swap(earlySound_);
        for (const ScreenAudioBuffer& sound : early) writeAudio(sound);
    }
}

void ScreenCaptureWriter::holdEarlySound(const ScreenAudioBuffer& buffer) {
    earlySound_.push_back(buffer);
    // Only the newest sound can still reach past the first picture.
    const auto length = [](const ScreenAudioBuffer& sound) {
        return std::chrono::nanoseconds(std::int64_t(sound.sound.frameCount()) * 1'000'000'000 /
                                        std::max(1, sound.sound.sampleRate));
    };
    while (earlySound_.size() > 1 &&
           buffer.time + length(buffer) - earlySound_.front().time > std::chrono::nanoseconds(kLongestEarlySound))
        earlySound_.pop_front();
}

void ScreenCaptureWriter::writeAudio(const ScreenAudioBuffer& buffer) {
    if (failure_ || !movie_ || !hasAudio_) return;
    if (!timeZero_) {
        holdEarlySound(buffer);
        return;
    }
    const auto offset = buffer.time - *timeZero_;
    // Negative for sound that began before the first picture: the track cuts that part.
    const std::int64_t startSample =
        av_rescale_q(offset.count(), AVRational{1, 1'000'000'000}, AVRational{1, AudioTrackEncoder::kSampleRate});
    if (auto appended = movie_->appendAudio(buffer.sound, startSample); !appended) fail(appended.error());
}

void ScreenCaptureWriter::fail(const MovieError& error) {
    if (failure_) return;
    failure_ = error.kind() == MovieError::Kind::diskFull ? ScreenRecorderError::diskFull()
                                                          : ScreenRecorderError::writeFailed(error.errorDescription());
    qCWarning(lcScreen, "The recording cannot be written: %s", qUtf8Printable(error.errorDescription()));
    // Nothing more can be written: the recording stops now, and its stop
    // keeps what the file already holds.
    stoppedByItself(failure_->errorDescription());
}

QFuture<std::expected<CapturedAsset, ScreenRecorderError>> ScreenCaptureWriter::finish() {
    {
        std::lock_guard lock(roomMutex_);
        accepting_ = false;
    }
    room_.notify_all();
    auto promise = std::make_shared<QPromise<std::expected<CapturedAsset, ScreenRecorderError>>>();
    auto future = promise->future();
    promise->start();
    queue_->post([this, promise] {
        promise->addResult(finishOnWriterThread());
        promise->finish();
    });
    return future;
}

std::expected<CapturedAsset, ScreenRecorderError> ScreenCaptureWriter::finishOnWriterThread() {
    if (failure_) return salvage(*failure_);
    // Sound alone is no movie: without a picture there is nothing to show.
    if (!movie_ || framesWritten_.load() == 0) {
        movie_.reset();  // an unfinished movie deletes its file
        QFile::remove(temporaryPath_);
        return std::unexpected(ScreenRecorderError::noFrames());
    }
    if (auto finished = movie_->finish(); !finished) {
        qCWarning(lcScreen, "The recording could not be completed: %s",
                  qUtf8Printable(finished.error().errorDescription()));
        return salvage(finished.error().kind() == MovieError::Kind::diskFull
                           ? ScreenRecorderError::diskFull()
                           : ScreenRecorderError::writeFailed(finished.error().errorDescription()));
    }
    movie_.reset();
    auto published = CaptureFileNaming::publishCaptureFile(temporaryPath_, toRaw(plan_.container), plan_.folder, plan_.began);
    if (!published) {
        qCWarning(lcScreen, "The finished recording could not be named: %s",
                  qUtf8Printable(published.error().errorDescription()));
        // The movie is whole (a folder turned read-only, say): it is left
        // under its hidden name for the recovery at the next start, and the
        // user is told where it went.
        if (QFileInfo::exists(temporaryPath_)) {
            interruption_ = ScreenRecorderError::keptUnnamed(QDir::toNativeSeparators(plan_.folder),
                                                             published.error().errorDescription());
            return std::unexpected(*interruption_);
        }
        return std::unexpected(ScreenRecorderError::writeFailed(published.error().errorDescription()));
    }
    return CapturedAsset::make(*published, CapturedAsset::Kind::movie, CaptureMode::video);
}

std::expected<CapturedAsset, ScreenRecorderError> ScreenCaptureWriter::salvage(const ScreenRecorderError& cause) {
    // What reached the disk before the failure is the user's: the file is
    // cut back to its last complete fragment and published, never deleted.
    interruption_ = cause;
    if (!movie_) {
        QFile::remove(temporaryPath_);
        return std::unexpected(cause);
    }
    movie_->abandon();
    movie_.reset();
    const auto kept = MovieSalvage::cut(temporaryPath_);
    if (!kept || !kept->isPlayable()) {
        QFile::remove(temporaryPath_);
        return std::unexpected(cause);
    }
    auto published = CaptureFileNaming::publishCaptureFile(temporaryPath_, toRaw(plan_.container), plan_.folder, plan_.began);
    const int keptSeconds = std::max(1, int(std::lround(kept->keptSeconds)));
    if (!published) {
        // Left for the recovery at the next start, which tries again; the
        // user is told it is there.
        qCWarning(lcScreen, "The kept part of the recording could not be named: %s",
                  qUtf8Printable(published.error().errorDescription()));
        interruption_ = ScreenRecorderError::cutShort(cause, keptSeconds, false);
        return std::unexpected(*interruption_);
    }
    interruption_ = ScreenRecorderError::cutShort(cause, keptSeconds);
    qCInfo(lcScreen, "Kept %d fragments (%.1f s) of the recording as %s", kept->fragments, kept->keptSeconds,
           qUtf8Printable(*published));
    return CapturedAsset::make(*published, CapturedAsset::Kind::movie, CaptureMode::video);
}
