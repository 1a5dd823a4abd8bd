#pragma once

#include <opencv2/core/mat.hpp>

namespace PreviewTest {

// A 1920 × 1080 BGRA frame with detail everywhere: smooth gradients, hard
// edges, thin lines and a little noise, as a camera's picture has.
cv::Mat detailedFrame();

}  // namespace PreviewTest
