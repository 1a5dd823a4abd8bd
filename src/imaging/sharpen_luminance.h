#pragma once

#include "imaging/image.h"

namespace Imaging {

// An unsharp mask on luma alone: the difference between the picture's luma
// and its Gaussian blur of standard deviation `radius` pixels, times
// `sharpness`, is added to red, green and blue alike, so edges gain contrast
// while the colour differences stay as they were. A sharpness of 0 or below
// returns `image` itself.
Image sharpenLuminance(const Image& image, float sharpness, double radius = 1.7);

}  // namespace Imaging
