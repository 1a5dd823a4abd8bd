#pragma once

#include "camera/devices/camera_discovery.h"

#include <memory>
#include <optional>

class GstVideoDeviceMonitor;
struct VideoDeviceInfo;

// The cameras of this machine, from GStreamer's device monitor, plus the test
// camera when ORLUNE_TEST_CAMERA names one (read once, at construction).
// Made and destroyed on the main thread, asked on another (see CameraDiscovery).
class GstCameraDiscovery final : public CameraDiscovery {
public:
    GstCameraDiscovery();
    ~GstCameraDiscovery() override;

    std::vector<CameraDevice> cameras() const override;
    void watch(std::function<void()> onChange) override;

    // How a monitored device becomes a camera: external on USB, built-in on
    // the platform or PCI bus; the unique id is the serial, else the bus
    // location, else the node. Nothing for a device without a node.
    static std::optional<CameraDevice> cameraFrom(const VideoDeviceInfo& info);

private:
    std::unique_ptr<GstVideoDeviceMonitor> monitor_;
    std::optional<CameraDevice> testCamera_;
};
