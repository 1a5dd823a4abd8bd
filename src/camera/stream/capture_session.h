#pragma once

#include "camera/devices/camera_device.h"
#include "camera/devices/camera_discovery.h"
#include "camera/stream/capture_error.h"
#include "media/gst_camera_pipeline.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DeviceAccess;

// The one camera session: which camera feeds the pipeline, and the serial
// "orlune.camera.config" thread on which the pipeline is started and
// stopped and the cameras are listed. Configuration happens on the main
// thread; start, stop and listing are only queued, in order, so a stop queued
// before a start always runs first and answers come back in the order asked.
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
    // Has the discovery start following cameras on the configuration thread
    // (starting to watch lists them too); `onChange` runs on the main thread.
    void watchCameras(std::shared_ptr<CameraDiscovery> discovery, std::function<void()> onChange);

Q_SIGNALS:
    // Main thread: an error the running pipeline posted (a device that cannot
    // be opened, a stream that broke), in GStreamer's words.
    void runtimeError(const QString& message);

private:
    void onConfigThread(std::function<void()> work);
    void retirePipeline();

    // The prepared listing; touched only on the configuration thread.
    struct PreparedListing {
        std::vector<CameraDevice> cameras;
        std::chrono::steady_clock::time_point takenAt;
        std::chrono::milliseconds lifetime;
    };
    std::optional<PreparedListing> prepared_;

    GstCameraPipeline::FrameHandler onFrame_;
    QThread configThread_;
    std::unique_ptr<QObject> configContext_;
    std::shared_ptr<GstCameraPipeline> pipeline_;
    quint64 generation_ = 0;
};
