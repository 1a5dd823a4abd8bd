#pragma once

#include "imaging/pointwise_chain.h"

#include <opencv2/core/mat.hpp>

namespace Imaging {

// A picture on its way through a chain of looks: BGRA pixels (CV_8UC4) plus the
// per-pixel colour stages not yet applied to them. Colour stages only queue
// up; the next stage that needs neighbouring pixels, or render(), runs them
// all in one pass. Copies share pixels, which nobody writes into.
class Image {
public:
    Image() = default;
    explicit Image(cv::Mat bgra);

    int width() const { return pixels_.cols; }
    int height() const { return pixels_.rows; }
    cv::Size size() const { return pixels_.size(); }
    bool empty() const { return pixels_.empty(); }
    bool hasPendingStages() const { return !pending_.empty(); }

    // This image with one more colour stage queued.
    Image adjusted(const PointwiseStage& stage) const;

    // The finished BGRA pixels with every queued stage applied: the image's own
    // pixels when nothing is queued, otherwise new ones that only the caller holds.
    cv::Mat render() const;

private:
    cv::Mat pixels_;
    PointwiseChain pending_;
};

}  // namespace Imaging
