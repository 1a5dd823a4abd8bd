/*
 * Applies the context's filter to a frame, or passes the frame on unchanged.
 */
#include "camera/capture_engine.h"

cv::Mat CaptureEngine::process(const cv::Mat& frame, const CaptureContext& context) {
    cv::Mat image = frame;
    if (context.filter.id != QStringLiteral("none") && context.filter.build) image = context.filter.build(image);
    return image;
}
