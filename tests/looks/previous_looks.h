#pragma once

#include <opencv2/core/mat.hpp>

// The effects as they were rendered before their faster versions: straight,
// full-size, floating-point code with fresh buffers on every call. Tests hold
// the fast versions to these within a stated tolerance.
namespace PreviousLooks {

cv::Mat comic(const cv::Mat& bgra);
cv::Mat softInk(const cv::Mat& bgra);
cv::Mat cartoon(const cv::Mat& bgra);
cv::Mat watercolour(const cv::Mat& bgra);
cv::Mat bloom(const cv::Mat& bgra);
cv::Mat pinch(const cv::Mat& bgra);
cv::Mat twirl(const cv::Mat& bgra);
cv::Mat fisheye(const cv::Mat& bgra);
cv::Mat kaleidoscope(const cv::Mat& bgra);
cv::Mat crystallize(const cv::Mat& bgra);
cv::Mat halftone(const cv::Mat& bgra);

}  // namespace PreviousLooks
