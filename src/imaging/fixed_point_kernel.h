#pragma once

#include "imaging/pointwise_chain.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace Imaging {

// The pointwise shape [curve] matrix [curve] run in integer arithmetic, eight
// pixels at a time with AVX2: curves become lookup tables fetched by gather,
// the matrix a pair of 16-bit multiply-adds per channel. The value between the
// matrix and the last curve keeps eight times the precision of the output.
class FixedPointKernel {
public:
    // Nothing when the processor lacks AVX2 or the matrix is too large for
    // 16-bit coefficients; the caller then runs its portable path.
    static std::optional<FixedPointKernel> make(const ToneCurves* first, const ColorMatrix& matrix, const ToneCurves* last);

    // dst must already have src's size and type (BGRA CV_8UC4).
    void run(const cv::Mat& src, cv::Mat& dst) const;

    // Steps between the matrix and the last curve: eight per output step.
    static constexpr int kLevels = 2048;
    // First-curve values are kept as value · kUnit in 16 bits.
    static constexpr int kUnit = 2048;

    struct Tables {
        bool hasFirst = false;
        bool hasLast = false;
        int shift = 0;
        int top = 0;  // the highest level the matrix may give
        // Per output channel (R, G, B): two coefficient pairs for the 16-bit
        // multiply-add, (B, R) and (G, –), and the offset with rounding.
        std::array<std::int32_t, 3> pairBR{}, pairG{}, offset{};
        // First curve per input: B in the low half, R in the high half, G low.
        std::array<std::int32_t, 256> firstB{}, firstR{}, firstG{};
        // Last curve per output channel (R, G, B), already shifted into its BGRA byte.
        std::array<std::array<std::int32_t, kLevels>, 3> finish{};
    };

private:
    explicit FixedPointKernel(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}
    std::shared_ptr<const Tables> tables_;
};

}  // namespace Imaging
