#pragma once

#include "camera/devices/camera_device.h"
#include "camera/devices/camera_discovery.h"
#include "camera/stream/capture_error.h"
#include "media/gstreamer/gst_camera_pipeline.h"

#include <QObject>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DeviceAccess;

// The one camera session: which camera feeds the pipeline, and the serial
// "orlune.camera.config" thread on which the pipeline is started and
// stopped and the cameras are listed. Configuration happens on the main
// thread; start, stop and listing are only queued, in order, so a stop queued
// before a start always runs first and answers come back in the order asked.
//
// The session may go while its thread is still busy with a slow start (a
// camera being opened, GStreamer scanning its plugins for the first time):
// work not yet begun is dropped, no answer comes back, and the thread takes
// the last pipeline down and ends on its own, without holding up the caller.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CaptureSession(GstCameraPipeline::FrameHandler onFrame, QObject* parent = nullptr);
    ~CaptureSession() override;

    // Puts the camera into the session in its best format, replacing (and
    // stopping) the previous one. The session is left stopped.
    std::expected<void, CaptureError> configure(const CameraDevice& camera, const DeviceAccess& access);

    // Queues a start of the configured pipeline; does nothing without one.
    void startRunning();
    // Stops delivering frames at once and queues a stop of the pipeline.
    void stopRunning();

    // Lists the cameras on the configuration thread (the listing may take
    // seconds) and hands them, in discovery order, to `answer` on the main
    // thread; nothing is handed over once the session is gone.
    void listCameras(std::shared_ptr<CameraDiscovery> discovery,
                     std::function<void(std::vector<CameraDevice>)> answer);
    // Sets GStreamer up, loads the pipeline's plugins and lists the cameras
    // on the configuration thread now, while the caller goes on; the next
    // listing asked within `lifetime` of that answer is handed the same list
    // instead of probing the devices again.
    void prepare(std::shared_ptr<CameraDiscovery> discovery, std::chrono::milliseconds lifetime);
    // A start done wholly on the configuration thread, so that the camera's
    // first pictures do not wait for the main thread: what it found there.
    struct AheadStart {
        // Every camera listed, as `choose` handed them back (ranked).
        std::vector<CameraDevice> cameras;
        // The camera chosen, if any, and whether its pipeline was set up.
        std::optional<CameraDevice> chosen;
        std::expected<void, CaptureError> configured;
        // An error the pipeline posted before the start was taken.
        std::optional<QString> earlyError;
    };
    using AheadChoice = std::function<std::vector<CameraDevice>(std::vector<CameraDevice> found,
                                                                std::optional<CameraDevice>& chosen)>;
    // Lists the cameras (taking the prepared listing while fresh), has
    // `choose` rank them and pick one, and puts that camera's pipeline
    // together and starts it, all on the configuration thread; frames are
    // held back until the start is taken. Then `ready` is queued to the main
    // thread. The session stays as it was until takeAheadStart() takes the
    // outcome; a configure() before that takes its pipeline down.
    void startAhead(std::shared_ptr<CameraDiscovery> discovery, std::shared_ptr<const DeviceAccess> access,
                    AheadChoice choose, std::function<void()> ready);
    // The outcome of the start made ahead once the configuration thread is
    // done with it, and only once; nothing while it is still under way. With
    // `keepPipeline` its running pipeline becomes the session's (frames flow
    // from now on); without it, or when a configure() came first, the
    // pipeline is taken down and `configured` tells so.
    std::optional<AheadStart> takeAheadStart(bool keepPipeline);

    // Has the discovery start following cameras on the configuration thread
    // (starting to watch lists them too); `onChange` runs on the main thread.
    void watchCameras(std::shared_ptr<CameraDiscovery> discovery, std::function<void()> onChange);

Q_SIGNALS:
    // Main thread: an error the running pipeline posted (a device that cannot
    // be opened, a stream that broke), in GStreamer's words.
    void runtimeError(const QString& message);

private:
    struct Lane;

    // Queued on the configuration thread; skipped once the session is gone.
    void onConfigThread(std::function<void()> work);
    // Queued on the configuration thread; runs even after the session has gone (taking pipelines down).
    void alwaysOnConfigThread(std::function<void()> work);
    // Runs `work` on the main thread unless the session is gone by then.
    static void answerOnMainThread(const std::shared_ptr<Lane>& lane, std::function<void()> work);
    void retirePipeline();
    static std::vector<CameraDevice> takeListing(Lane& lane, const CameraDiscovery& discovery);
    // Any thread: the pipeline for `camera`, or why there is none.
    static std::expected<std::shared_ptr<GstCameraPipeline>, CaptureError> build(
        const std::shared_ptr<Lane>& lane, const CameraDevice& camera, const DeviceAccess& access, quint64 generation);
    void pipelineFailed(quint64 generation, const QString& message);
    void dropAheadStart();
    // Ends the thread once its queued work is done, waiting only briefly for it.
    void closeLane();

    // The start made ahead, handed from the configuration thread to the main thread.
    struct AheadSlot {
        std::mutex mutex;
        quint64 generation = 0;
        bool done = false;
        bool dropped = false;  // main thread only
        AheadStart outcome;
        std::shared_ptr<GstCameraPipeline> pipeline;
        // Main thread: an error its pipeline posted before the start was taken.
        std::optional<QString> earlyError;
    };
    std::shared_ptr<AheadSlot> ahead_;

    // The thread and what its work shares, which may outlive the session.
    std::shared_ptr<Lane> lane_;
    std::shared_ptr<GstCameraPipeline> pipeline_;
    quint64 generation_ = 0;
};
