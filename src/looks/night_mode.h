#pragma once

#include "imaging/image.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <array>

// Brightens and cleans up a dark picture. Stateless; safe on any thread.
namespace NightMode {

// What one strength does: a tone curve that lifts the shadows most, noise
// reduction, and a little more colour and contrast.
struct Settings {
    std::array<cv::Point2f, 5> curve;
    float noiseLevel = 0;
    float sharpness = 0;
    float saturation = 1;
    float contrast = 1;
};

// The settings of a strength; strengths above 1 act as 1.
Settings settings(double strength);

// The picture unchanged for a strength of 0.01 or less; same size always.
Imaging::Image apply(const Imaging::Image& image, double strength);
cv::Mat apply(const cv::Mat& image, double strength);

}  // namespace NightMode
