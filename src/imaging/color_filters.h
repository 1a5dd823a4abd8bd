#pragma once

#include "imaging/image.h"

#include <opencv2/core/types.hpp>

#include <span>

// Per-pixel colour filters. Each one only queues a stage on the image, so a
// run of them costs one pass over the pixels. Values are normalised sRGB-encoded
// components; exposure and white balance work on linear light.
namespace Imaging {

// Saturation around Rec. 709 luma, then brightness added, then contrast around mid grey.
Image colorControls(const Image& image, float saturation, float brightness, float contrast);

// A colour temperature in kelvin and a green–magenta tint.
struct WhitePoint {
    double temperature = 6500;
    double tint = 0;
};
// Re-renders a picture balanced for `neutral` as if balanced for `targetNeutral`:
// a neutral above the target warms the picture, below it cools it.
Image temperatureAndTint(const Image& image, WhitePoint neutral, WhitePoint targetNeutral);

// Multiplies linear light by 2^ev.
Image exposureAdjust(const Image& image, float ev);

// A smooth monotone curve through the points (x ascending), applied to R, G and B alike.
Image toneCurve(const Image& image, std::span<const cv::Point2f> points);

Image gammaAdjust(const Image& image, float power);
Image colorInvert(const Image& image);
// Equal-width bands per channel mapped onto `levels` evenly spaced values.
Image colorPosterize(const Image& image, float levels);
// Luma remapped to a tint of `color` (R, G, B), mixed with the original by `intensity`.
Image colorMonochrome(const Image& image, cv::Vec3f color, float intensity);
Image sepiaTone(const Image& image, float intensity);
// Shadows lifted by `shadowAmount` (0 none); highlights held back as `highlightAmount` drops below 1.
Image highlightShadowAdjust(const Image& image, float shadowAmount, float highlightAmount);

// The six photo effects; the platform builds them from private colour tables, so
// these are looks of the same character built from a matrix and curves.
Image photoEffectMono(const Image& image);
Image photoEffectTonal(const Image& image);
Image photoEffectNoir(const Image& image);
Image photoEffectInstant(const Image& image);
Image photoEffectProcess(const Image& image);
Image photoEffectTransfer(const Image& image);

// Luma mapped onto a heat-camera palette, dark blue through red to white.
Image thermal(const Image& image);
// Inverted luma with a cold blue cast, like a radiograph.
Image xRay(const Image& image);

// The Planckian white of a colour temperature as linear sRGB, green normalised to 1.
cv::Vec3d whiteOfTemperature(double kelvin);

}  // namespace Imaging
