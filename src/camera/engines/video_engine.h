#pragma once

#include "camera/engines/capture_engine.h"
#include "camera/engines/capture_engine_error.h"
#include "camera/engines/recording_timeline.h"
#include "core/captured_asset.h"
#include "media/memory/planar_picture.h"
#include "media/movies/movie_container.h"
#include "media/sound/audio_buffer.h"

#include <opencv2/core/mat.hpp>

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MovieWriter;
class SerialWorkQueue;

// How a recording is made; fixed when its engine is made.
struct MovieSettings {
    // "mp4" gives an MPEG-4 file, anything else (case matters) QuickTime.
    QString format = QStringLiteral("mov");
    // Whether sound will come (the microphone is flowing): without it the
    // movie gets no sound track.
    bool soundExpected = true;
};

// Records the camera frames of one recording into one H.264 movie, with an
// AAC track when it is given sound. Every kept frame goes through the render
// pipeline and transform() and is converted to the movie's 4:2:0 on the
// engine's "orlune.camera.render" thread, which lets go of the camera's
// buffer at once; all encoding happens on its "orlune.camera.writer" thread.
// The base of the slo-mo, time-lapse and cinematic engines, which change only
// the overridable answers below.
//
// The movie is written under a hidden temporary name in the capture folder
// and gets its capture name only when it is complete; an empty recording
// leaves no file behind. The file is fragmented, so a recording cut short by
// a crash can be recovered at the next start, and one whose writing fails (a
// full disk) keeps its complete fragments at once.
//
// Memory stays bounded whatever the encoder's speed: at most a few camera
// frames wait to be rendered and, for a live movie, a few pictures wait for
// the writer (later ones are dropped and counted), in the movie's format
// (3 MB at 1080p rather than a camera frame's 8 MB), and at most a second of
// sound; both counts are logged when the movie is finished. An engine timed
// by count (slow motion) loses no time by writing late, so its pictures may
// wait up to kCountedBacklogBytes: a writer slower than the camera for a
// while keeps every frame and catches up after the stop.
class VideoEngine : public CaptureEngine {
public:
    using FinishResult = std::expected<CapturedAsset, CaptureEngineError>;

    // The libx264 speed preset of every movie: the fastest one that still
    // gives H.264 High and keeps up with 1080p on two cores.
    static constexpr const char* kEncoderPreset = "superfast";
    // Frames that may wait for the writer at once in a live movie, and camera
    // frames that may wait to be rendered in any; a frame beyond is dropped.
    static constexpr int kMaxFramesInFlight = 4;
    // What the pictures waiting for the writer of an engine timed by count may take.
    static constexpr std::int64_t kCountedBacklogBytes = std::int64_t(256) << 20;
    // Sound that may wait for the writer at once; a buffer beyond is dropped.
    static constexpr std::chrono::milliseconds kMaxSoundInFlight{1000};

    // The hidden name of a movie being written: ".orlune-recording-<id>.part".
    static bool isRecordingPartFile(const QString& fileName);

    struct Hooks {
        // Called once, on the writer thread, when the movie cannot be written
        // any more (the folder refuses the file, the disk is full): the
        // recording is over, and finish() keeps what the file already holds.
        std::function<void(const CaptureEngineError& error)> onFailure;
    };

    explicit VideoEngine(CaptureMode mode = CaptureMode::video, MovieSettings settings = {}, Hooks hooks = {});
    ~VideoEngine() override;

    // The file format id, "mov" or "mp4".
    const QString& format() const { return settings_.format; }

    // Prepares the recording with `context` (main thread): checks that the
    // capture folder takes a new file, then opens the writer on the writer
    // thread, sized for the context's camera. A stop before the first frame
    // leaves no file.
    std::expected<void, CaptureEngineError> begin(const CaptureContext& context);

    // A camera frame, main thread: counted and, every frameStride() frames,
    // queued for writing. Ignored unless capturing, unpaused and begun.
    void receive(const CameraFrame& frame) override;

    // Captured sound, main thread: queued for the sound track once the first
    // picture has started the movie, unless paused.
    void receive(const AudioBuffer& audio);

    // Completes the movie on the writer thread, after every frame accepted
    // before the call. The future's result comes from the writer thread;
    // attach a continuation with a context object (future.then(this, …)) to
    // handle it on the main thread. A second call gives notCapturing.
    // After a write failure the movie is cut back to its last complete
    // fragment and given all the same; interruption() then says why it is
    // short. With no complete fragment the failure is the result.
    QFuture<FinishResult> finish();

    // Why a movie that finish() gave stopped early, and how much of it was
    // kept (a cutShort error); none for a movie recorded to its end. Read
    // after finish().
    const std::optional<CaptureEngineError>& interruption() const { return interruption_; }

    // The pause button: while paused, frames and sound are neither counted
    // nor written, and the paused time is cut out of the movie.
    bool isPaused() const { return isPaused_; }
    void setPaused(bool paused, std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());

    // Camera frames accepted since begin, paused ones not counted.
    std::int64_t sourceFrameCount() const { return sourceFrameCount_; }

    // Frames queued for the writer and not yet written: how far encoding
    // lags behind the camera. Any thread.
    int framesInFlight() const { return framesInFlight_.load(std::memory_order_relaxed); }
    // Of those, the camera frames not yet rendered. Any thread.
    int framesAwaitingRender() const { return framesAwaitingRender_.load(std::memory_order_relaxed); }
    // Frames and sound buffers dropped because the writer was behind (main thread).
    std::int64_t framesDropped() const { return framesDropped_; }
    std::int64_t soundDropped() const { return soundDropped_; }

    // Average bits per second: 0.12 bits per pixel at 30 pictures per second,
    // never below 2,000,000.
    static std::int64_t bitRate(int width, int height);

    // The overridable answers.
    virtual double outputFrameRate() const;
    virtual int frameStride() const { return 1; }
    virtual bool wantsAudio() const { return true; }
    virtual bool producesSynthesisedFrames() const { return false; }
    // The images to append for one rendered frame, in order. Render thread.
    virtual std::vector<cv::Mat> transform(const cv::Mat& image, const CaptureContext& context);
    // The pictures of one frame as they go into the movie, in order, from
    // what transform() gave once converted. Writer thread, so work done
    // here waits in the movie's compact format, not as camera frames.
    virtual std::vector<PlanarPicture> complete(std::vector<PlanarPicture> pictures) { return pictures; }
    // Pictures of one rendered frame that wait for the writer, at most; an
    // engine timed by count holds more of them (kCountedBacklogBytes).
    virtual int picturesPerRenderedFrame() const { return 1; }
    // Live engines time every picture by when it was captured, so the movie
    // lasts as long as the recording; engines that change speed time
    // pictures by their count at outputFrameRate() instead.
    virtual bool stampsCaptureTimes() const { return true; }

    // A sentence on how the movie was made, for the user once it is stored;
    // empty when there is nothing to tell. Read after finish().
    virtual QString disclosure() const { return {}; }

    // outputFrameRate() truncated: the time scale of movies timed by count.
    int timeScale() const;

protected:
    // Stops the render and writer threads, dropping frames not yet written.
    // Every engine class calls it in its destructor, before its own fields
    // go, because queued work calls the overridden transform().
    void stopWriting();

private:
    struct Plan {
        MovieContainer container = MovieContainer::mov;
        QString folder;
        QString temporaryPath;
        QDateTime began;
        bool withAudio = false;
    };

    // The pictures of one rendered frame, in the movie's format.
    struct Rendered {
        cv::Size size;  // of the rendered frame, before transform(); empty when nothing was rendered
        std::vector<PlanarPicture> pictures;
        bool converted = true;  // false when a picture could not be converted
    };

    void render(const CameraFrame& frame, const CaptureContext& context, std::chrono::microseconds movieTime);
    void write(Rendered rendered, std::chrono::microseconds movieTime);
    // Frames that may be in flight at once (waiting to be rendered or written).
    int maxFramesInFlight() const;
    // Runs `work` on the writer thread after everything queued for rendering before it.
    void postAfterRendering(std::function<void()> work);
    void prepareWriter(const CaptureContext& context);
    bool startWriter(cv::Size firstImage);
    void appendAudio(const AudioBuffer& audio, std::chrono::microseconds movieTime);
    void fail(const CaptureEngineError& error);
    // The error of a movie file that cannot be written.
    CaptureEngineError writeError(const MovieError& error) const;
    // Keeps the complete fragments of a movie that `cause` ended.
    FinishResult salvage(const CaptureEngineError& cause);
    FinishResult finishOnWriterThread();

    // Main thread.
    bool isPaused_ = false;
    std::int64_t sourceFrameCount_ = 0;
    RecordingTimeline timeline_;
    bool begun_ = false;
    std::int64_t framesDropped_ = 0;
    std::int64_t soundDropped_ = 0;
    const Hooks hooks_;

    const MovieSettings settings_;
    // Fixed by begin() before any work is queued.
    Plan plan_;

    std::atomic<int> framesInFlight_ = 0;
    std::atomic<int> framesAwaitingRender_ = 0;
    std::atomic<std::int64_t> soundInFlightUs_ = 0;

    // Render thread only.
    PlanarConverter converter_;

    // Writer thread only.
    std::unique_ptr<MovieWriter> writer_;
    bool started_ = false;
    std::optional<CaptureEngineError> failure_;
    std::optional<CaptureEngineError> interruption_;  // read on the main thread after finish()
    bool soundFailed_ = false;
    std::int64_t frameIndex_ = 0;

    std::unique_ptr<SerialWorkQueue> queue_;        // the writer thread
    std::unique_ptr<SerialWorkQueue> renderQueue_;  // posts into queue_
};
