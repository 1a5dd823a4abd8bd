#pragma once

#include "imaging/image.h"

// Filters that mix neighbouring pixels. Each renders the queued colour stages
// of its input first and keeps the input's size.
namespace Imaging {

// A Gaussian of standard deviation `sigma` over the image with its edge pixels
// extended outwards, so the borders do not darken; large sigmas are blurred at
// a reduced size and scaled back, which looks the same and costs far less.
Image gaussianBlurClamped(const Image& image, double sigma);

// The same blur of a one-channel 8-bit plane.
cv::Mat gaussianBlurClamped(const cv::Mat& plane, double sigma);

// The reduction (1, 2, 4, …) at which gaussianBlurClamped blurs `src` with `sigma`.
int blurReduction(const cv::Mat& src, double sigma);
// The blur of `sigma` left at 1 ÷ `factor` of the size (rounded up), for work
// that can go on at that size: an area reduction, then the rest of the blur.
cv::Mat reducedBlur(const cv::Mat& src, double sigma, int factor);

// The median of each 3 × 3 neighbourhood, per channel.
Image medianFilter(const Image& image);

// Detail below `noiseLevel` (normalised) is smoothed away and the detail left
// is sharpened by `sharpness`. The platform's exact kernel is not public.
Image noiseReduction(const Image& image, float noiseLevel, float sharpness);

// A soft glow: the picture screened with its own blur of sigma `radius`,
// weighted by `intensity`. The platform's exact kernel is not public.
Image bloom(const Image& image, double radius, float intensity);

}  // namespace Imaging
