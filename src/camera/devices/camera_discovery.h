#pragma once

#include "camera/devices/camera_device.h"

#include <functional>
#include <vector>

// Where the capture core finds its cameras. The application uses the
// GStreamer device monitor; tests use a list of their own.
class CameraDiscovery {
public:
    virtual ~CameraDiscovery() = default;

    // Every camera found now, in discovery order (not ranked).
    virtual std::vector<CameraDevice> cameras() const = 0;

    // Calls `onChange` on the main thread whenever a camera is connected or
    // disconnected. Called at most once.
    virtual void watch(std::function<void()> onChange) = 0;
};
