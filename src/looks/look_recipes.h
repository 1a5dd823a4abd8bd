#pragma once

#include "core/look_catalogue.h"
#include "imaging/image.h"

#include <opencv2/core/mat.hpp>

// The pixels of every look in the catalogue. A look whose id has no recipe
// (an id from a newer version, say) leaves the picture as it is.
namespace looks {

// The look on a BGRA image (CV_8UC4); anything else passes through untouched,
// so rendering never fails.
cv::Mat render(const FilterPreset& filter, const cv::Mat& image);
cv::Mat render(const CreativeEffect& effect, const cv::Mat& image);
cv::Mat render(const PhotographicStyle& style, const cv::Mat& image);

// The same looks, with their colour stages left queued on the image, so they
// run in one pass together with the stages before and after.
imaging::Image apply(const FilterPreset& filter, const imaging::Image& image);
imaging::Image apply(const CreativeEffect& effect, const imaging::Image& image);
// Warms (positive warmth) or cools the picture, then applies contrast and
// saturation; "standard" returns the image unchanged. Colour stages only.
imaging::Image apply(const PhotographicStyle& style, const imaging::Image& image);

}  // namespace looks
