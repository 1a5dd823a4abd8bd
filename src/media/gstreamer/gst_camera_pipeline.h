#pragma once

#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/video_format.h"

#include <opencv2/core/mat.hpp>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

// Where a camera pipeline takes its pictures from: a V4L2 device node, or a
// GStreamer source description (the test camera). The description wins when
// both are given.
struct VideoSourceChoice {
    QString devicePath;
    QString description;
};

// Why a pipeline could not be put together.
struct CameraPipelineBuildError {
    // source: the source element could not be made (its own message);
    // sourceLink: the source would not connect to the chosen format;
    // output: the conversion to BGRA or the sink could not be set up.
    enum class Stage { source, sourceLink, output };
    Stage stage;
    QString message;

    // The sentence to show: the message, or the stage's own words when there is none.
    QString errorDescription() const {
        if (!message.isEmpty()) return message;
        switch (stage) {
        case Stage::source: return QStringLiteral("The camera source could not be made.");
        case Stage::sourceLink: return QStringLiteral("The camera could not be connected to the pipeline.");
        case Stage::output: return QStringLiteral("The BGRA video output could not be connected.");
        }
        return QStringLiteral("The camera pipeline could not be built.");
    }
};

// One live camera pipeline:
//   source ! [format caps] ! [jpegdec] ! videoconvert ! video/x-raw,format=BGRA ! appsink
// The appsink keeps at most one buffer and drops older ones, so a slow
// receiver costs frames, never memory. While playing and delivering, a thread
// named "orlune.camera.frames" pulls every frame and hands it to the frame
// handler as a BGRA matrix over the sample's own pixels, which stay mapped
// while any matrix holds them; a frame from a camera's fixed set of buffers,
// or with padded rows, is copied instead. While delivery is off nothing is
// pulled: the sink holds on to the newest frame alone, and delivery that is
// turned on later starts with that frame instead of waiting for the next one.
// Errors the pipeline posts reach the error handler on a GStreamer thread.
//
// Built on any thread; play() and halt() are meant for one serial thread.
class GstCameraPipeline {
public:
    using FrameHandler = std::function<void(cv::Mat bgra, std::chrono::steady_clock::time_point capturedAt)>;
    using ErrorHandler = std::function<void(const QString& message)>;

    static std::expected<std::unique_ptr<GstCameraPipeline>, CameraPipelineBuildError> create(
        const VideoSourceChoice& source, const std::optional<VideoFormat>& format, FrameHandler onFrame,
        ErrorHandler onError);

    ~GstCameraPipeline();
    GstCameraPipeline(const GstCameraPipeline&) = delete;
    GstCameraPipeline& operator=(const GstCameraPipeline&) = delete;

    // Sets the pipeline playing and starts pulling frames. Failures arrive
    // through the error handler.
    void play();
    // Stops pulling frames and takes the pipeline down to NULL, releasing the
    // device. Safe to call when not playing.
    void halt();

    // How many frames handed on in the pipeline's own buffers are held right
    // now, across every pipeline of the process, and the most held at once
    // since the last reset: a receiver that holds frames holds the camera's
    // memory. Any thread.
    static std::size_t framesHeld();
    static std::size_t peakFramesHeld();
    static void resetPeakFramesHeld();

    // Gates the frame handler at once, from any thread; turned off, it waits
    // for a frame being handed on, so the handler is never called after.
    void setDelivering(bool delivering);
    // Whether a frame has reached the sink since the pipeline began playing,
    // whether it was handed on or is held back. Any thread.
    bool hasReceivedAFrame() const;

private:
    GstCameraPipeline(FrameHandler onFrame, ErrorHandler onError);

    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    void pullFrames();
    void deliver(Gst::SamplePtr sample);

    FrameHandler onFrame_;
    ErrorHandler onError_;
    Gst::ElementPtr pipeline_;
    Gst::ElementPtr sink_;
    Gst::BusPtr bus_;
    std::unique_ptr<QThread> puller_;
    std::atomic<bool> pulling_{false};
    std::atomic<bool> delivering_{false};
    // The puller waits here while delivery is off.
    std::mutex gate_;
    std::condition_variable gateChanged_;
    // Held while the frame handler runs.
    std::mutex handing_;
};
