#pragma once

#include <opencv2/core/mat.hpp>

namespace Looks {

// A rendered picture ready for a writer or a painter: its own whole rows,
// starting at the origin. A view into a larger picture (a crop) becomes a
// picture of its own; a whole picture is returned as it is; an empty one
// stays empty.
cv::Mat normalise(const cv::Mat& image);

}  // namespace Looks
