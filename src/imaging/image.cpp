#include "imaging/image.h"

#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>

namespace Imaging {

Image::Image(cv::Mat bgra) : pixels_(std::move(bgra)) {
    CV_Assert(pixels_.empty() || pixels_.type() == CV_8UC4);
}

Image Image::adjusted(const PointwiseStage& stage) const {
    Image result = *this;
    result.pending_.append(stage);
    return result;
}

cv::Mat Image::render() const {
    if (pending_.empty()) return pixels_;
    // A buffer of this thread's pool: a caller that renders every frame gets
    // the same memory back once it has let go of the last frame's result.
    cv::Mat out = scratch(pixels_.size(), CV_8UC4);
    pending_.apply(pixels_, out);
    return out;
}

}  // namespace Imaging
