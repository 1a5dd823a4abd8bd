#pragma once

#include "core/look_catalogue.h"
#include "imaging/image.h"

#include <opencv2/core/mat.hpp>

// The pixels of every look in the catalogue. A look whose id has no recipe
// (an id from a newer version, say) leaves the picture as it is.
namespace Looks {

// The look on a BGRA image (CV_8UC4); anything else passes through untouched,
// so rendering never fails.
cv::Mat render(const FilterPreset& filter, const cv::Mat& image);
cv::Mat render(const CreativeEffect& effect, const cv::Mat& image);
cv::Mat render(const PhotographicStyle& style, const cv::Mat& image);

// The same looks, with their colour stages left queued on the image, so they
// run in one pass together with the stages before and after.
Imaging::Image apply(const FilterPreset& filter, const Imaging::Image& image);
Imaging::Image apply(const CreativeEffect& effect, const Imaging::Image& image);
// Warms (positive warmth) or cools the picture, then applies contrast and
// saturation; "standard" returns the image unchanged. Colour stages only.
Imaging::Image apply(const PhotographicStyle& style, const Imaging::Image& image);

}  // namespace Looks
