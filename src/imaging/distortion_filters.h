#pragma once

#include "imaging/image.h"

#include <opencv2/core/types.hpp>

// Geometric filters: every output pixel is sampled from somewhere else in the
// input. The output keeps the input's size; samples that fall outside the input
// take the nearest edge pixel (mirrored for the kaleidoscope). Points are in
// pixel coordinates, origin top left.
namespace Imaging {

// Magnifies (positive scale) or shrinks the disc of `radius` around `center`.
Image bumpDistortion(const Image& image, cv::Point2f center, float radius, float scale);
// Pulls the disc of `radius` in towards `center`; scale 0 does nothing.
Image pinchDistortion(const Image& image, cv::Point2f center, float radius, float scale);
// Rotates the disc counter-clockwise by `angle` radians at the centre, fading to none at its rim.
Image twirlDistortion(const Image& image, cv::Point2f center, float radius, float angle);
// Opens a black hole of `radius` at `center`, pushing the picture outwards,
// most strongly next to the hole.
Image holeDistortion(const Image& image, cv::Point2f center, float radius);
// One wedge of 360° ÷ count around `center`, starting `angle` radians
// counter-clockwise from the right, reflected all the way round.
Image kaleidoscope(const Image& image, cv::Point2f center, int count, float angle);
// The image scaled by `scale` and repeated edge to edge, the first copy in the
// bottom-left corner.
Image affineTile(const Image& image, double scale);

}  // namespace Imaging
