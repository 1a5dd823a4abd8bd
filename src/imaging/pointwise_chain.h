#pragma once

#include <opencv2/core/mat.hpp>

#include <array>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace Imaging {

// An affine colour transform on normalised R, G, B: out[r] = Σ m[r][k]·in[k] + m[r][3].
struct ColorMatrix {
    std::array<std::array<float, 4>, 3> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

    static ColorMatrix identity() { return {}; }
    // This transform followed by `next`, as one matrix.
    ColorMatrix then(const ColorMatrix& next) const;
};

// One curve per channel (R, G, B) on [0, 1], sampled finely; inputs outside
// [0, 1] are clamped, outputs are not.
class ToneCurves {
public:
    static constexpr int kSamples = 4096;

    // f(channel, x) with channel 0 = R, 1 = G, 2 = B, evaluated at every sample:
    // for curves with steps.
    static ToneCurves fromFunction(const std::function<float(int, float)>& f);
    // f evaluated at 257 knots and interpolated in between: for smooth curves
    // that are costly to evaluate, so building them costs little per frame.
    static ToneCurves smooth(const std::function<float(int, float)>& f);
    // One smooth curve for all three channels.
    static ToneCurves same(const std::function<float(float)>& f);

    float evaluate(int channel, float x) const {
        const float clamped = x < 0.f ? 0.f : (x > 1.f ? 1.f : x);
        return (*tables_)[channel][static_cast<int>(clamped * (kSamples - 1) + 0.5f)];
    }
    const float* table(int channel) const { return (*tables_)[channel].data(); }

    // This curve followed by `next`, as one curve.
    ToneCurves then(const ToneCurves& next) const;

private:
    using Tables = std::array<std::array<float, kSamples>, 3>;
    explicit ToneCurves(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}
    std::shared_ptr<const Tables> tables_;
};

using PointwiseStage = std::variant<ColorMatrix, ToneCurves>;

// Consecutive per-pixel colour stages, composed as they are appended (matrix
// after matrix and curve after curve become one), and run over an image in a
// single pass, parallel over rows. Alpha passes through.
class PointwiseChain {
public:
    void append(const PointwiseStage& stage);
    bool empty() const { return stages_.empty(); }
    std::size_t stageCount() const { return stages_.size(); }

    // dst gets src's size and type (BGRA CV_8UC4); src and dst may be the same.
    void apply(const cv::Mat& src, cv::Mat& dst) const;

private:
    std::vector<PointwiseStage> stages_;
};

}  // namespace Imaging
