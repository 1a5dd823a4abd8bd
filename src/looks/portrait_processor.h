#pragma once

#include <opencv2/core/mat.hpp>

#include <optional>

// Finds the people in a picture and blurs everything else. Stateless; safe on
// any thread.
namespace PortraitProcessor {

// How much work the person mask may take: fast for every preview and movie
// frame, balanced for a single photo and the cinematic engine.
enum class Quality { accurate = 0, balanced = 1, fast = 2 };

// A one-channel 8-bit mask (CV_8UC1) of the image's size, white where people
// are; nothing when no person could be found.
std::optional<cv::Mat> personMask(const cv::Mat& image, Quality quality);

// The image with everything outside the mask blurred with a Gaussian of sigma
// `radius`; the mask's edge is feathered.
cv::Mat composite(const cv::Mat& image, const cv::Mat& mask, float radius);

// The sigma that feathers the mask's edge for a blur radius: 0.18 × radius, at least 1.5.
float featherSigma(float radius);

// A mask of any size stretched over an image of `size`.
cv::Mat scaledToCover(const cv::Mat& mask, cv::Size size);

}  // namespace PortraitProcessor
