#pragma once

#include "camera/stream/camera_frame.h"
#include "core/capture_context.h"
#include "core/capture_mode.h"

#include <opencv2/core/mat.hpp>

#include <optional>

// The interface of the capture engines that turn camera frames into one
// capture file. The coordinator makes a fresh engine for every photo and
// recording, with every setting it needs, and hands it every camera frame
// while it is current. The state below is the engine's own: subclasses reach
// it through the accessors too.
class CaptureEngine {
public:
    explicit CaptureEngine(CaptureMode mode) : mode_(mode) {}
    virtual ~CaptureEngine() = default;

    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // One camera frame, on the main thread. Never fails.
    virtual void receive(const CameraFrame& frame) = 0;

    CaptureMode mode() const { return mode_; }

    bool isCapturing() const { return isCapturing_; }
    void setCapturing(bool capturing) { isCapturing_ = capturing; }

    // The context the engine last began or snapped with; none before.
    const std::optional<CaptureContext>& context() const { return context_; }

protected:
    void setContext(CaptureContext context) { context_ = std::move(context); }

private:
    const CaptureMode mode_;
    bool isCapturing_ = false;
    std::optional<CaptureContext> context_;
};
