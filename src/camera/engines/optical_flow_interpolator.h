#pragma once

#include <opencv2/core/mat.hpp>

#include <memory>
#include <optional>
#include <vector>

// Makes in-between pictures of two camera pictures from the motion between
// them: dense optical flow (DIS) from the earlier picture to the later one,
// the earlier picture moved along that flow by t, then dissolved into the
// later one at t. One instance per recording, used on one thread.
class DenseFlow;

class OpticalFlowInterpolator {
public:
    OpticalFlowInterpolator();
    ~OpticalFlowInterpolator();
    OpticalFlowInterpolator(OpticalFlowInterpolator&&) noexcept;
    OpticalFlowInterpolator& operator=(OpticalFlowInterpolator&&) noexcept;

    // One picture for each time in `times` (between 0 and 1), or nothing when
    // the pictures cannot be matched (empty, different sizes or types) or the
    // vision module that estimates the flow cannot be opened.
    std::optional<std::vector<cv::Mat>> interpolate(const cv::Mat& from, const cv::Mat& to,
                                                    const std::vector<float>& times);

private:
    // The flow from `from` to `to` at full size, in pixels.
    std::optional<cv::Mat> flow(const cv::Mat& from, const cv::Mat& to);

    // Null when the vision module cannot be opened.
    std::unique_ptr<DenseFlow> dis_;
};
