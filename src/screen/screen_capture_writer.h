#pragma once

#include "core/captured_asset.h"
#include "media/gstreamer/screen_recorder_error.h"
#include "media/gstreamer/screen_stream_source.h"
#include "media/movies/movie_writer.h"

#include <QDateTime>
#include <QFuture>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SerialWorkQueue;

// Writes the buffers of one screen recording into one movie, on its own
// "camera.screen.capture" thread. It is the stream's sink: buffers come on
// the stream's threads and wait in a queue of at most kQueuedFrames
// pictures; a picture beyond is dropped and counted, sound never is. A source
// that can hold its pictures back asks skipsPicture() first, which waits up
// to kRoomWait for room, so a short stall of the encoder delays pictures
// instead of losing them. Pictures may come as BGRA or already in the movie's
// 4:2:0, which is only encoded.
//
// The movie's time zero is its first picture: sound from before it is left
// out, so the movie never opens on sound without a picture. Each picture
// keeps the time it was captured at; one closer to the last than the
// frame rate allows is left out. A buffer flagged incomplete, or a picture of
// another size than the source's, is dropped and counted. The movie is
// written under a hidden name in its folder and gets its capture name
// (numbered when taken, never replacing a file) only when finished; an empty
// recording leaves no file. When a write fails (a full disk) the recording
// is told to stop at once, and finish() keeps the file up to its last
// complete fragment.
class ScreenCaptureWriter final : public ScreenStreamSink {
public:
    static constexpr int kQueuedFrames = 6;
    static constexpr std::chrono::milliseconds kRoomWait{250};
    static constexpr const char* kThreadName = "camera.screen.capture";
    // Sound held while it waits for the first picture, at most.
    static constexpr std::chrono::seconds kLongestEarlySound{2};

    struct Plan {
        QString folder;         // where the movie goes; must exist
        MovieContainer container = MovieContainer::mov;
        QSize frameSize;        // the size of the source's pictures
        MovieWriterSettings settings;  // its path and container are filled in by the writer
        QDateTime began = QDateTime::currentDateTimeUtc();  // names the movie
    };

    using StopHandler = std::function<void(const QString& reason)>;  // any thread

    // The hidden file the movie is written to: ".orlune-screen-<id>.part".
    static bool isPartFile(const QString& fileName);

    // `onStopped` hears of a stream that ended by itself, and of a movie
    // that can be written no more.
    ScreenCaptureWriter(Plan plan, StopHandler onStopped);
    ~ScreenCaptureWriter();

    ScreenCaptureWriter(const ScreenCaptureWriter&) = delete;
    ScreenCaptureWriter& operator=(const ScreenCaptureWriter&) = delete;

    // The source's pictures are of `frameSize`, known only once its stream
    // ran (a window the desktop picked): the movie is `pixels` at `bitRate`
    // instead of the plan's. Before open().
    void takeSizes(QSize frameSize, QSize pixels, std::int64_t bitRate);
    // Creates the movie file and its encoders; buffers that came before are
    // ignored. Main thread, once.
    std::expected<void, ScreenRecorderError> open(bool withAudio);

    // ScreenStreamSink, any thread.
    void video(ScreenVideoBuffer buffer) override;
    void audio(ScreenAudioBuffer buffer) override;
    void stoppedByItself(const QString& reason) override;
    int picturesWaiting() const override { return framesQueued_.load(); }
    bool skipsPicture() override;
    void picturesMissed(std::int64_t count) override;
    bool takesPictures() const override { return accepting_.load(); }

    // Completes the movie after every buffer accepted so far and publishes
    // it. The future finishes on the writer thread. Call once, after the
    // stream has stopped. After a write failure the movie is cut back to its
    // last complete fragment and published all the same; with no complete
    // fragment the failure is the result.
    QFuture<std::expected<CapturedAsset, ScreenRecorderError>> finish();

    // Set when a write failed: a cutShort error saying why and how much was
    // kept, or the failure itself when nothing could be; or keptUnnamed when
    // the whole movie was written but could not be named. Read after finish().
    const std::optional<ScreenRecorderError>& interruption() const { return interruption_; }

    // Counts, any thread.
    std::int64_t framesWritten() const { return framesWritten_.load(); }
    std::int64_t framesDropped() const { return framesDropped_.load(); }
    std::int64_t buffersIncomplete() const { return buffersIncomplete_.load(); }
    bool hasAudio() const { return hasAudio_; }
    const QString& temporaryPath() const { return temporaryPath_; }

private:
    void writeVideo(const ScreenVideoBuffer& buffer);
    void writeAudio(const ScreenAudioBuffer& buffer);
    void holdEarlySound(const ScreenAudioBuffer& buffer);
    void fail(const MovieError& error);
    // Keeps the complete fragments of a movie that `cause` ended.
    std::expected<CapturedAsset, ScreenRecorderError> salvage(const ScreenRecorderError& cause);
    std::expected<CapturedAsset, ScreenRecorderError> finishOnWriterThread();

    Plan plan_;  // fixed once open() has run
    const QString temporaryPath_;
    StopHandler onStopped_;
    bool hasAudio_ = false;  // fixed by open()

    std::atomic<bool> accepting_ = false;
    std::atomic<int> framesQueued_ = 0;
    std::atomic<std::int64_t> framesWritten_ = 0;
    std::atomic<std::int64_t> framesDropped_ = 0;
    std::atomic<std::int64_t> buffersIncomplete_ = 0;
    std::atomic<bool> stopReported_ = false;
    std::mutex roomMutex_;
    std::condition_variable room_;  // a queued picture was written, or the writer stopped accepting

    // Writer thread only (made on the main thread before any buffer is taken).
    std::unique_ptr<MovieWriter> movie_;
    std::optional<std::chrono::nanoseconds> timeZero_;  // the first picture's time
    std::optional<std::chrono::nanoseconds> lastPicture_;  // the time of the last picture written
    std::int64_t lastPts_ = 0;                             // and its place in the movie
    std::deque<ScreenAudioBuffer> earlySound_;          // before the first picture
    std::optional<ScreenRecorderError> failure_;
    std::optional<ScreenRecorderError> interruption_;   // read after finish()

    std::unique_ptr<SerialWorkQueue> queue_;
};
