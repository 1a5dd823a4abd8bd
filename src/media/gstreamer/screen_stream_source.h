#pragma once

#include "media/gstreamer/screen_recorder_error.h"
#include "media/sound/audio_buffer.h"

#include <opencv2/core/mat.hpp>

#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

// What one recording asks of the screen: a rectangle of the desktop or one
// window, with or without the system sound.
struct ScreenStreamRequest {
    // A PipeWire stream of one whole display (the desktop portal's), read
    // instead of grabbing the X server: the connection (the reader
    // duplicates it) and the stream's node.
    struct PipeWireInput {
        int fd = -1;
        uint32_t node = 0;
    };

    std::optional<uint32_t> windowID;  // set: this window; else `area`
    // The desktop lets the user pick the window (a Wayland session's
    // portal): its pictures keep the stream's own size (the stream's
    // pictureSize()), not `frameSize`; `area` and `display` say nothing.
    bool desktopPicksWindow = false;
    QRect area;                        // desktop pixels, already clipped to the display
    QRect display;                     // the display `area` lies on, desktop pixels (empty for a window)
    std::optional<PipeWireInput> pipeWire;
    QSize frameSize;                   // the size every picture is expected to have
    bool showsCursor = true;
    bool includesAudio = true;
    int frameRate = 60;                // at most this many pictures a second

    // The least time between two pictures at `frameRate` pictures a second.
    static std::chrono::nanoseconds pictureInterval(int frameRate) {
        return std::chrono::nanoseconds(1'000'000'000 / std::max(1, frameRate));
    }
};

// One picture of the stream: BGRA (the fourth byte may be padding), or
// 4:2:0 planes when the source converts on its own threads. `time` is on the
// stream's clock, which its sound shares.
struct ScreenVideoBuffer {
    enum class Layout { bgra, i420 };
    Layout layout = Layout::bgra;
    // bgra: the picture (CV_8UC4). i420: its luma plane (CV_8UC1), BT.709
    // limited range, with `chroma` holding the U and V planes at half the
    // size, rounded up.
    cv::Mat pixels;
    cv::Mat chroma[2];
    std::shared_ptr<const void> owner;  // keeps `pixels` valid when they are borrowed
    std::chrono::nanoseconds time{0};
    bool incomplete = false;            // the source flagged it as a gap or corrupted
};

// One buffer of system sound, on the same clock as the pictures.
struct ScreenAudioBuffer {
    AudioBuffer sound;
    std::chrono::nanoseconds time{0};
    bool incomplete = false;
};

// Where a running stream delivers. Every call may come on any thread, and
// none comes once ScreenStream::stop() (or its destructor) has returned.
class ScreenStreamSink {
public:
    virtual void video(ScreenVideoBuffer buffer) = 0;
    virtual void audio(ScreenAudioBuffer buffer) = 0;
    // The stream ended without being asked (the window closed, the display
    // server failed); `reason` is the source's own words.
    virtual void stoppedByItself(const QString& reason) = 0;
    // Pictures taken and not yet written. A live source never waits for
    // them (a full queue loses the picture); one that can wait may.
    virtual int picturesWaiting() const = 0;
    // Asked by a source that can hold its pictures back, before it spends
    // work on one it has taken (converting it): may wait a little for room,
    // and is true when the sink would still drop the picture, in which case
    // the sink has counted it as dropped and the source leaves it.
    virtual bool skipsPicture() { return false; }
    // Pictures a source that times its own grabs was due to take and did
    // not (it fell behind by more than a picture): lost, so counted as dropped.
    virtual void picturesMissed(std::int64_t count) { (void)count; }
    // Whether pictures are written yet. A source that times its own grabs
    // leaves out those it takes before, which would otherwise reach the sink
    // late and start the movie before the recording did.
    virtual bool takesPictures() const { return true; }

protected:
    ~ScreenStreamSink() = default;
};

// A running stream. Destroying it stops it too.
class ScreenStream {
public:
    virtual ~ScreenStream() = default;
    // Stops delivering; the error is a platform one, in the source's own words.
    virtual std::expected<void, ScreenRecorderError> stop() = 0;
    // False when the sound could not be had (no sound server): the pictures
    // go on alone.
    virtual bool hasAudio() const = 0;
    // The size of its pictures where only the stream could tell it (a window
    // the desktop picked); none: the request's frameSize.
    virtual std::optional<QSize> pictureSize() const { return std::nullopt; }
};

// Starts the streams of screen recordings. The recorder's only way to the
// screen's pictures and the system sound, so tests can feed it their own.
// Main thread.
class ScreenStreamSource {
public:
    virtual ~ScreenStreamSource() = default;
    // Returns once the stream runs; `sink` must outlive the stream.
    // The error is a platform one, in the source's own words.
    virtual std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> start(const ScreenStreamRequest& request,
                                                                                    ScreenStreamSink& sink) = 0;
    // How a window is recorded: one of the listed windows (by its id), one
    // the desktop lets the user pick when the recording starts (the request
    // asks desktopPicksWindow), or none at all. Asked on the recorder's
    // thread with each listing; may wait on the desktop for a moment.
    enum class WindowChoice { listed, pickedByDesktop, none };
    virtual WindowChoice windowChoice() { return WindowChoice::listed; }
    // For an application that is ending: a start waiting for the desktop's
    // answer (and every later one) gives up at once instead of waiting out
    // its limit. Any thread.
    virtual void abandonWaits() {}
};
