#pragma once

#include "imaging/image.h"

namespace Imaging {

// A smooth radial darkening towards the edges. With d the distance from the
// centre as a fraction of half the diagonal (0 at the centre, 1 in the
// corners), every colour component is multiplied by
// 1 − intensity × smoothstep(0, 1, d ÷ radius): the centre keeps its value,
// and at radius 1.6 the corners darken most without going black. An
// intensity of 0 or below returns `image` itself.
Image vignette(const Image& image, float intensity, float radius);

}  // namespace Imaging
