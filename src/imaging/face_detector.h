#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace Imaging {

// Frontal faces in a BGRA picture, in its pixel coordinates, in the detector's
// order. Uses OpenCV's face cascade; the classifier is not thread-safe, so
// every thread loads its own. Empty when there is no face or the cascade file
// is missing.
std::vector<cv::Rect> detectFrontalFaces(const cv::Mat& bgra);

}  // namespace Imaging
