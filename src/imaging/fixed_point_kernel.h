#pragma once

#include "imaging/pointwise_chain.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Imaging {

// The pointwise shape [curve] matrix [curve] run in integer arithmetic: curves
// become lookup tables, the matrix a pair of 16-bit multiply-adds per channel.
// The value between the matrix and the last curve keeps eight times the
// precision of the output. The table lookups are plain loads, one entry at a
// time, which every x86 runs at full speed (vector gathers are slow on many),
// or, where the processor has byte permutes over 128-byte tables and byte
// population counts (AVX-512 VBMI and BITALG), 64 lookups at a time through
// slices of the tables.
class FixedPointKernel {
public:
    // How the pixels are run: the portable kernel, with what every x86-64 has
    // (SSE2; plain integers elsewhere), four or eight pixels at a time; AVX2, eight at a
    // time for a matrix alone and the portable way in AVX's three-operand
    // form for shapes with a curve; or AVX-512 with byte permutes and byte
    // counts, 64 at a time. All give the same bytes.
    enum class Variant { portable, avx2, avx512vbmi };
    static const char* nameOf(Variant variant);

    // Every variant this processor can run, portable first.
    static std::vector<Variant> variantsOnThisMachine();
    // The variant every kernel runs with: the fastest the processor has, or the
    // portable one when ORLUNE_PORTABLE_LOOKS=1 is in the environment.
    static Variant variant();
    // Makes every kernel run `forced` (tests and benchmarks); nothing goes back
    // to the choice above. A variant the processor lacks is ignored.
    static void forceVariant(std::optional<Variant> forced);

    // Nothing when the matrix is too large for 16-bit coefficients; the caller
    // then runs its floating-point path.
    static std::optional<FixedPointKernel> make(const ToneCurves* first, const ColorMatrix& matrix, const ToneCurves* last);

    // dst must already have src's size and type (BGRA CV_8UC4).
    void run(const cv::Mat& src, cv::Mat& dst) const;

    // A curve alone, as one 256-entry table of output bytes per input byte
    // (B, G, R): three lookups per pixel, alpha passing through, with the same
    // choice of variant. dst must already have src's size and type.
    using ByteCurves = std::array<std::array<std::uint8_t, 256>, 3>;
    static void runByteCurves(const ByteCurves& curves, const cv::Mat& src, cv::Mat& dst);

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
        // The matrix's sum for each output per input byte (B, G, R), as lanes
        // B, G, R, 0: the first curve applied and the offset in B's table.
        alignas(16) std::array<std::array<std::array<std::int32_t, 4>, 256>, 3> sums{};
        // Last curve per output channel (R, G, B), already shifted into its BGRA byte.
        std::array<std::array<std::int32_t, kLevels>, 3> finish{};
        // Where the matrix gives every output the same level, the three last
        // curves at once: whole pixels but for alpha.
        bool greyLast = false;
        std::array<std::int32_t, kLevels> finishGrey{};
        // For opaque pixels: the R table and the grey one with alpha 255 in them.
        std::array<std::int32_t, kLevels> finishOpaque{}, finishGreyOpaque{};
        // The same tables as single bytes, for kernels that look up many bytes
        // at once: the first curve's 16-bit values split into low and high
        // bytes, per input byte (B, G, R); the last curve per output channel (R, G, B).
        std::array<std::array<std::uint8_t, 256>, 3> firstLow{}, firstHigh{};
        std::array<std::array<std::uint8_t, kLevels>, 3> finishByte{};
        // Where no channel of the last curve moves by more than one step from a
        // level to the next (every smooth curve), each channel as 256 groups of
        // eight levels: the first level's byte, and which of the seven levels
        // after it step up and which step down.
        bool finishInSteps = false;
        std::array<std::array<std::uint8_t, 256>, 3> finishBase{}, finishUp{}, finishDown{};
        // A matrix then a last curve, read at the matrix's level without
        // clamping it: each table covers every level the matrix can give,
        // shifted up by a multiple of 255 to start at 0 (the end entries
        // repeat beyond 0 … top). Tables R with alpha 255, R, G, B. Empty
        // where the range is too wide for 16-bit levels.
        std::array<std::vector<std::int32_t>, 4> reach;
        // For opaque pixels, the offset and the tables' shift by whole levels
        // ride on alpha (255) in the (G, A) coefficient pair, so the sum of
        // products needs no addition (the offset is then a multiple of 255).
        std::array<std::int32_t, 3> pairGA{};
    };

private:
    explicit FixedPointKernel(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}
    std::shared_ptr<const Tables> tables_;
};

}  // namespace Imaging
