#pragma once

#include "imaging/image.h"

#include <opencv2/core/types.hpp>

#include <functional>

// Stylising filters that look at neighbourhoods. Each keeps the input's size.
namespace Imaging {

// Per-channel gradient magnitude (Sobel) times `intensity`: coloured edges on black.
Image edges(const Image& image, float intensity);

// The Rec. 709 luma of an image as one 8-bit channel, and back as grey BGRA:
// work on a picture that is grey anyway runs on a quarter of the data.
cv::Mat lumaPlane(const Image& image);
Image imageFromPlane(const cv::Mat& plane);
// `edges` of a one-channel 8-bit plane; edges of a grey image are grey.
cv::Mat edgesOfPlane(const cv::Mat& plane, float intensity);
// A grey plane as BGRA after per-pixel colour filters: `looks` is run once on
// a ramp of the 256 greys and the plane is mapped through the result.
Image imageFromPlane(const cv::Mat& plane, const std::function<Image(const Image&)>& looks);
// As above for looks that keep grey grey: the result stays one channel.
cv::Mat mapPlane(const cv::Mat& plane, const std::function<Image(const Image&)>& looks);

// Flat, punchy colours with heavy black outlines, like a printed comic.
// The platform's exact kernel is not public.
Image comicEffect(const Image& image);

// Cells of about `radius` pixels around seeds on a jittered grid anchored at
// `center`, each filled with the colour under its seed.
Image crystallize(const Image& image, float radius, cv::Point2f center);

// Square blocks of `scale` pixels, aligned on `center`, each filled with the
// colour at the block's middle.
Image pixellate(const Image& image, float scale, cv::Point2f center);

// A four-ink halftone: dot screens of cell `width` at angle, +15°, +45° and
// +75° (yellow, cyan, black, magenta) around `center`; `sharpness` 1 gives hard
// dots; `grayComponentReplacement` moves shared grey into black ink and
// `underColorRemoval` takes that black back out of the colour inks.
struct Halftone {
    cv::Point2f center{150, 150};
    float width = 6;
    float angle = 0;
    float sharpness = 0.7f;
    float grayComponentReplacement = 1;
    float underColorRemoval = 0.5f;
};
Image cmykHalftone(const Image& image, const Halftone& halftone);

}  // namespace Imaging
