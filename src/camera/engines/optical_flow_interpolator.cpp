/*
 * Estimates the motion between two pictures on small grey copies, brings it back to full size, and
 * builds each in-between picture by warping the earlier one and blending in the later one. One
 * flow serves all the times asked for a pair. When the vision module did not load, there is no
 * estimator and interpolate() gives nothing.
 */
#include "camera/engines/optical_flow_interpolator.h"

#include "imaging/vision/vision_module.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Flow is estimated on a grey copy at most this wide: motion between two
// camera frames is smooth, and full-size flow would cost several times more.
constexpr int kFlowWidth = 640;

}  // namespace

OpticalFlowInterpolator::OpticalFlowInterpolator() {
    if (const VisionModule* vision = VisionModule::loaded()) dis_ = vision->denseFlow();
}

// The destructor and moves live here because the header only declares DenseFlow, and its owner
// needs the full type to delete it.
OpticalFlowInterpolator::~OpticalFlowInterpolator() = default;
OpticalFlowInterpolator::OpticalFlowInterpolator(OpticalFlowInterpolator&&) noexcept = default;
OpticalFlowInterpolator& OpticalFlowInterpolator::operator=(OpticalFlowInterpolator&&) noexcept = default;

std::optional<cv::Mat> OpticalFlowInterpolator::flow(const cv::Mat& from, const cv::Mat& to) {
    if (!dis_) return std::nullopt;
    // Pictures are only ever shrunk: 1920 × 1080 gives a scale of 1/3 and is estimated at 640 ×
    // 360.
    const double scale = from.cols > kFlowWidth ? double(kFlowWidth) / from.cols : 1.0;
    const auto grey = [scale](const cv::Mat& image) {
        cv::Mat converted;
        cv::cvtColor(image, converted, cv::COLOR_BGRA2GRAY);
        if (scale < 1.0) cv::resize(converted, converted, cv::Size(), scale, scale, cv::INTER_AREA);
        return converted;
    };
    cv::Mat motion = dis_->estimate(grey(from), grey(to));
    // The warp below reads two floats per pixel, so any other layout is refused.
    if (motion.empty() || motion.type() != CV_32FC2) return std::nullopt;
    if (scale < 1.0) {
        // Resized to the exact picture size, not by a factor, so rounding cannot leave the flow a
        // row or column short.
        cv::resize(motion, motion, from.size(), 0, 0, cv::INTER_LINEAR);
        // The vectors are still in small-picture pixels: at a scale of 1/3, a motion of 2 becomes
        // 6.
        motion *= 1.0 / scale;
    }
    return motion;
}

std::optional<std::vector<cv::Mat>> OpticalFlowInterpolator::interpolate(const cv::Mat& from, const cv::Mat& to,
                                                                          const std::vector<float>& times) {
    if (from.empty() || from.size() != to.size() || from.type() != to.type() || from.type() != CV_8UC4)
        return std::nullopt;
    const auto motion = flow(from, to);
    if (!motion) return std::nullopt;

    std::vector<cv::Mat> pictures;
    pictures.reserve(times.size());
    cv::Mat mapX(from.size(), CV_32FC1);
    cv::Mat mapY(from.size(), CV_32FC1);
    for (const float t : times) {
        // A pixel of `from` at p travels to p + t·flow(p); looking back from
        // the in-between picture, p ≈ q − t·flow(q).
        for (int y = 0; y < from.rows; ++y) {
            const auto* vectors = motion->ptr<cv::Vec2f>(y);
            auto* xs = mapX.ptr<float>(y);
            auto* ys = mapY.ptr<float>(y);
            for (int x = 0; x < from.cols; ++x) {
                // The map says where each output pixel reads from: with a flow of 8 to the right
                // and t = 0.25, x = 100 reads from x = 98.
                xs[x] = float(x) - t * vectors[x][0];
                ys[x] = float(y) - t * vectors[x][1];
            }
        }
        cv::Mat moved;
        // Positions that fall outside the picture repeat its edge pixels, so motion at the border
        // leaves no black gaps.
        cv::remap(from, moved, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::Mat picture;
        // At t = 0.25 the result is 75% warped earlier picture and 25% later picture; the later
        // one is blended in unmoved.
        cv::addWeighted(moved, 1.0 - t, to, t, 0.0, picture);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}
