#pragma once

#include "camera/devices/camera_device.h"

#include <functional>
#include <vector>

// Where the capture core finds its cameras. The application uses the
// GStreamer device monitor; tests use a list of their own.
//
// Made and destroyed on the main thread. Asking can take seconds (each
// device is opened and probed), so the capture core asks only on its
// configuration thread, one call at a time.
class CameraDiscovery {
public:
    virtual ~CameraDiscovery() = default;

    // Every camera found now, in discovery order (not ranked).
    virtual std::vector<CameraDevice> cameras() const = 0;

    // Starts following the cameras (which may probe them as cameras() does)
    // and calls `onChange` on the main thread whenever a camera is connected
    // or disconnected. Called at most once.
    virtual void watch(std::function<void()> onChange) = 0;
};
