/*
 * Passes images through unchanged: no mask is made, and composite returns its input.
 */
#include "camera/portrait_processor.h"

namespace PortraitProcessor {

std::optional<cv::Mat> personMask(const cv::Mat&, Quality) { return std::nullopt; }

cv::Mat composite(const cv::Mat& image, const cv::Mat&, float) { return image; }

}  // namespace PortraitProcessor
