#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace LooksTest {

// A colourful BGRA scene: a sky-to-ground gradient, saturated patches, a grey
// ramp and, when asked, a drawn face (a face detector finds it).
cv::Mat testPicture(cv::Size size, bool withFace);

// Draws a frontal face of height `size` centred at `centre` on a BGRA image.
void drawFace(cv::Mat& image, cv::Point centre, int size);

}  // namespace LooksTest
