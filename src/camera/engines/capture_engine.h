#pragma once

#include "camera/stream/camera_frame.h"
#include "core/capture_context.h"
#include "core/capture_mode.h"

#include <opencv2/core/mat.hpp>

#include <QString>

#include <optional>

// The interface of the capture engines that turn camera frames into one
// capture file. The coordinator makes a fresh engine for every photo and
// recording and hands it every camera frame while it is current. The state
// below is the engine's own: subclasses reach it through the accessors too.
class CaptureEngine {
public:
    CaptureEngine(CaptureMode mode, QString format) : mode_(mode), format_(std::move(format)) {}
    virtual ~CaptureEngine() = default;

    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // One camera frame, on the main thread. Never fails.
    virtual void receive(const CameraFrame& frame) = 0;

    CaptureMode mode() const { return mode_; }

    bool isCapturing() const { return isCapturing_; }
    void setCapturing(bool capturing) { isCapturing_ = capturing; }

    const std::optional<CaptureContext>& context() const { return context_; }
    void setContext(std::optional<CaptureContext> context) { context_ = std::move(context); }

    // The file format id: "heif", "png", "jpeg" for photos; "mp4" or "mov" for movies.
    const QString& format() const { return format_; }
    void setFormat(QString format) { format_ = std::move(format); }

private:
    const CaptureMode mode_;
    bool isCapturing_ = false;
    std::optional<CaptureContext> context_;
    QString format_;
};
