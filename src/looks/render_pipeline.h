#pragma once

#include "core/capture_context.h"

#include <opencv2/core/mat.hpp>

namespace Looks {

// The one render pipeline that the viewfinder, the photo and movie engines
// share: mirror, zoom, aspect crop, then exposure, night mode, portrait blur,
// style, filter and effect, on a BGRA frame (CV_8UC4). Stateless; safe on any
// thread; never fails (a frame that cannot be rendered passes through). The
// result starts at the origin and has the frame's size, or the cropped size.
cv::Mat process(const cv::Mat& frame, const CaptureContext& context);

}  // namespace Looks
