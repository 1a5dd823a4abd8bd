#include "screen/screen_capture_writer.h"

#include "core/capture_file_naming.h"
#include "core/serial_work_queue.h"
#include "media/audio_track_encoder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPromise>
#include <QUuid>

#include <algorithm>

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

std::expected<void, ScreenRecorderError> ScreenCaptureWriter::open(bool withAudio) {
    MovieWriterSettings settings = plan_.settings;
    settings.path = temporaryPath_;
    settings.container = plan_.extension;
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
    // An encoder that stalls for a moment delays the source, which makes up
    // the pictures it then grabs late; only a longer stall loses this one.
    std::unique_lock lock(roomMutex_);
    if (room_.wait_for(lock, kRoomWait, hasRoom)) return false;
    ++framesDropped_;
    return true;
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

std::chrono::nanoseconds ScreenCaptureWriter::sinceStart(std::chrono::nanoseconds time) {
    if (!timeZero_) timeZero_ = time;
    return time - *timeZero_;
}

void ScreenCaptureWriter::writeVideo(const ScreenVideoBuffer& buffer) {
    if (failure_ || !movie_) return;
    const auto offset = sinceStart(buffer.time);
    // A picture stamped before the sound that started the movie shows from its start.
    const std::int64_t pts = std::max<std::int64_t>(
        0, av_rescale_q(offset.count(), AVRational{1, 1'000'000'000}, kVideoTimeBase));
    const auto appended = buffer.layout == ScreenVideoBuffer::Layout::i420
                              ? movie_->appendVideo(buffer.pixels, buffer.chroma[0], buffer.chroma[1], pts)
                              : movie_->appendVideo(buffer.pixels, pts);
    if (!appended) {
        fail(appended.error().errorDescription());
        return;
    }
    ++framesWritten_;
}

void ScreenCaptureWriter::writeAudio(const ScreenAudioBuffer& buffer) {
    if (failure_ || !movie_ || !hasAudio_) return;
    const auto offset = sinceStart(buffer.time);
    const std::int64_t startSample =
        av_rescale_q(offset.count(), AVRational{1, 1'000'000'000}, AVRational{1, AudioTrackEncoder::kSampleRate});
    if (auto appended = movie_->appendAudio(buffer.sound, startSample); !appended) fail(appended.error().errorDescription());
}

void ScreenCaptureWriter::fail(const QString& message) {
    if (failure_) return;
    failure_ = message;
    qCWarning(lcScreen, "The recording cannot be written: %s", qUtf8Printable(message));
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
    const auto discard = [this] {
        movie_.reset();  // an unfinished movie deletes its file
        QFile::remove(temporaryPath_);
    };
    if (failure_) {
        discard();
        return std::unexpected(ScreenRecorderError::writeFailed(*failure_));
    }
    // Sound alone is no movie: without a picture there is nothing to show.
    if (!movie_ || framesWritten_.load() == 0) {
        discard();
        return std::unexpected(ScreenRecorderError::noFrames());
    }
    if (auto finished = movie_->finish(); !finished) {
        discard();
        return std::unexpected(ScreenRecorderError::writeFailed(finished.error().errorDescription()));
    }
    movie_.reset();
    auto published = CaptureFileNaming::publishCaptureFile(temporaryPath_, plan_.extension, plan_.folder, plan_.began);
    if (!published) {
        QFile::remove(temporaryPath_);
        return std::unexpected(ScreenRecorderError::writeFailed(published.error().errorDescription()));
    }
    return CapturedAsset::make(*published, CapturedAsset::Kind::movie, CaptureMode::video);
}
