#pragma once

#include "app/capture_context.h"

#include <opencv2/core/mat.hpp>

// The interface of the capture engines that turn camera frames into one
// capture file.
class CaptureEngine {
public:
    virtual ~CaptureEngine() = default;

    // The shared render pipeline: mirror, zoom, aspect crop, then the looks,
    // on a BGRA frame (CV_8UC4). Stateless; safe on any thread. The result
    // starts at the origin and has the frame's size, or the cropped size.
    static cv::Mat process(const cv::Mat& frame, const CaptureContext& context);
};
