#pragma once

#include "imaging/image.h"

#include <opencv2/core/types.hpp>

// Combining two pictures of the same size. The results have the background's size.
namespace Imaging {

// Opaque multiply: each colour component of the background times a grey top
// picture given as one 8-bit channel of the same size; the background's alpha stays.
Image multiplyByPlane(const cv::Mat& plane, const Image& background);

// `input` where the one-channel 8-bit mask is white, `background` where it is
// black, and a mix in between.
Image blendWithMask(const Image& input, const Image& background, const cv::Mat& mask);

// Vertical stripes `width` pixels wide alternating between two colours (R, G, B,
// alpha, not premultiplied), the first starting at `center`; `sharpness` 1 gives
// hard edges. They are multiplied over the image as an alpha-weighted multiply.
struct Stripes {
    cv::Vec4f color0{1, 1, 1, 1};
    cv::Vec4f color1{0, 0, 0, 1};
    float width = 80;
    float sharpness = 1;
    cv::Point2f center{150, 150};
};
Image multiplyStripes(const Image& image, const Stripes& stripes);

}  // namespace Imaging
