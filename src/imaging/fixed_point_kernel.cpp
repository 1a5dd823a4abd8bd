#include "imaging/fixed_point_kernel.h"

#include "imaging/fixed_point_rows.h"
#include "imaging/parallel_rows.h"
#include "imaging/recent_results.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Imaging {
namespace {

using Tables = FixedPointKernel::Tables;
using FixedPointRows::RowRunner;

bool hasAvx2() {
#ifdef ORLUNE_HAS_X86_KERNELS
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool hasVbmi() {
#ifdef ORLUNE_HAS_X86_KERNELS
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bitalg");
    return has;
#else
    return false;
#endif
}

bool runsOnThisMachine(FixedPointKernel::Variant variant) {
    switch (variant) {
    case FixedPointKernel::Variant::portable: return true;
    case FixedPointKernel::Variant::avx2: return hasAvx2();
    case FixedPointKernel::Variant::avx512vbmi: return hasVbmi();
    }
    return false;
}

using Variant = FixedPointKernel::Variant;

Variant chosenVariant() {
    static const Variant chosen = [] {
        const char* portable = std::getenv("ORLUNE_PORTABLE_LOOKS");
        if (portable && std::strcmp(portable, "1") == 0) return Variant::portable;
        if (hasVbmi()) return Variant::avx512vbmi;
        return hasAvx2() ? Variant::avx2 : Variant::portable;
    }();
    return chosen;
}

// -1 while nobody forces a variant.
std::atomic<int> forcedVariant{-1};

RowRunner runnerFor(Variant variant, const Tables& t) {
#ifdef ORLUNE_HAS_X86_KERNELS
    if (variant == Variant::avx512vbmi) return FixedPointRows::avx512vbmiRunner(t);
    if (variant == Variant::avx2) return FixedPointRows::avx2Runner(t);
#endif
    (void)variant;
    return FixedPointRows::portableRunner(t);
}

// `row(in, out, width)` over every row of src into dst, in bands across the threads.
template <class Row>
void runBands(const cv::Mat& src, cv::Mat& dst, const Row& row) {
    const int width = src.cols;
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) row(src.ptr<std::uint32_t>(y), dst.ptr<std::uint32_t>(y), width);
    }, std::max(1.0, src.rows / 16.0));
}

std::int32_t pair(long low, long high) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) | (static_cast<std::uint32_t>(high) << 16));
}

}  // namespace

std::vector<FixedPointKernel::Variant> FixedPointKernel::variantsOnThisMachine() {
    std::vector<Variant> variants{Variant::portable};
    if (hasAvx2()) variants.push_back(Variant::avx2);
    if (hasVbmi()) variants.push_back(Variant::avx512vbmi);
    return variants;
}

const char* FixedPointKernel::nameOf(Variant variant) {
    switch (variant) {
    case Variant::portable: return "portable";
    case Variant::avx2: return "avx2";
    case Variant::avx512vbmi: return "avx512vbmi";
    }
    return "?";
}

FixedPointKernel::Variant FixedPointKernel::variant() {
    const int forced = forcedVariant.load(std::memory_order_relaxed);
    return forced < 0 ? chosenVariant() : static_cast<Variant>(forced);
}

void FixedPointKernel::forceVariant(std::optional<Variant> forced) {
    if (forced && !runsOnThisMachine(*forced)) return;
    forcedVariant.store(forced ? static_cast<int>(*forced) : -1, std::memory_order_relaxed);
}

namespace {

// What a kernel's tables are built from.
struct TableStages {
    std::optional<ToneCurves> first;
    ColorMatrix matrix;
    std::optional<ToneCurves> last;

    static std::optional<ToneCurves> copyOf(const ToneCurves* curves) {
        return curves ? std::optional<ToneCurves>(*curves) : std::nullopt;
    }

    // Curves compare by address first: a look's curves are found again by
    // their knots, so the same curves usually share their samples.
    static bool same(const std::optional<ToneCurves>& kept, const ToneCurves* other) {
        if (!kept || !other) return !kept && !other;
        for (int channel = 0; channel < 3; ++channel) {
            const float* a = kept->table(channel);
            const float* b = other->table(channel);
            if (a != b && std::memcmp(a, b, sizeof(float) * ToneCurves::kSamples) != 0) return false;
        }
        return true;
    }

    bool matches(const ToneCurves* otherFirst, const ColorMatrix& otherMatrix, const ToneCurves* otherLast) const {
        return std::memcmp(&matrix.m, &otherMatrix.m, sizeof matrix.m) == 0 && same(first, otherFirst) &&
               same(last, otherLast);
    }
};

}  // namespace

std::optional<FixedPointKernel> FixedPointKernel::make(const ToneCurves* first, const ColorMatrix& matrix, const ToneCurves* last) {
    // Building the tables costs about a twentieth of running a 1080p frame
    // through them, on one thread while the others wait; a look applied to
    // every frame asks for the same ones each time. Four: a look, a style
    // and an exposure curve in one pipeline, with room to spare.
    static RecentResults<TableStages, Tables> kept;
    if (auto tables = kept.find([&](const TableStages& stages) { return stages.matches(first, matrix, last); }))
        return FixedPointKernel(std::move(tables));
    auto t = std::make_shared<Tables>();
    t->hasFirst = first != nullptr;
    t->hasLast = last != nullptr;
    t->top = last ? kLevels - 1 : 255;
    const double outScale = t->top;
    const double inScale = first ? kUnit : 255.0;

    // Coefficients of at most 2^14 keep every sum of products well inside 32 bits:
    // inputs are bytes, or curve values clamped to ±8.
    constexpr double kLargestCoefficient = 16383;
    double largest = 0;
    for (const auto& row : matrix.m) {
        for (int in = 0; in < 3; ++in) largest = std::max(largest, std::abs(row[in]) * outScale / inScale);
    }
    int shift = 16;
    while (shift > 1 && largest * (1 << shift) > kLargestCoefficient) --shift;
    if (largest * (1 << shift) > kLargestCoefficient) return std::nullopt;
    t->shift = shift;
    const double unit = static_cast<double>(1 << shift);
    // A matrix then a last curve may carry its offset on opaque pixels' alpha
    // (see Tables::pairGA): it then takes the nearest multiple of 255 units,
    // at most a quarter of a level (1/32 of an output step) away.
    bool offsetOnAlpha = last && !first && shift >= 9;
    std::array<long, 3> onAlpha{}, alphaCoefficient{}, reachShift{};
    for (int o = 0; o < 3; ++o) {
        const auto coefficient = [&](int in) { return std::lround(matrix.m[o][in] * outScale / inScale * unit); };
        t->pairBR[o] = pair(coefficient(2), coefficient(0));
        t->pairG[o] = pair(coefficient(1), 0);
        const double offset = matrix.m[o][3] * outScale * unit + unit / 2;
        if (std::abs(offset) > (1 << 29)) return std::nullopt;
        t->offset[o] = static_cast<std::int32_t>(std::lround(offset));
        if (offsetOnAlpha) {
            // The lowest level the matrix can give, and the multiple of 255
            // levels that lifts it to 0 or above.
            onAlpha[o] = std::lround(static_cast<double>(t->offset[o]) / 255);
            long lowest = onAlpha[o] * 255;
            for (int in = 0; in < 3; ++in) lowest += std::min(0L, coefficient(in) * 255);
            const long lift = std::max(0L, (255 - 1 - (lowest >> shift)) / 255);
            alphaCoefficient[o] = onAlpha[o] + lift * (1L << shift);
            reachShift[o] = lift * 255;
            offsetOnAlpha = alphaCoefficient[o] <= 32767 && alphaCoefficient[o] >= -32768;
        }
    }
    if (offsetOnAlpha) {
        for (int o = 0; o < 3; ++o) {
            t->offset[o] = static_cast<std::int32_t>(onAlpha[o] * 255);
            t->pairGA[o] = pair(std::lround(matrix.m[o][1] * outScale / inScale * unit), alphaCoefficient[o]);
        }
    }

    // The matrix's contributions per input byte (B, G, R), as lanes in BGRA
    // order, with the first curve applied and the offset carried by B's table.
    const auto valueOf = [&](int channel, int v) -> long {
        if (!first) return v;
        return std::clamp(std::lround(first->evaluate(channel, v / 255.f) * kUnit), -8L * kUnit, 8L * kUnit);
    };
    for (int c = 0; c < 3; ++c) {
        const int channel = 2 - c;  // byte c of a BGRA pixel holds R, G, B channel 2 − c
        for (int v = 0; v < 256; ++v) {
            for (int lane = 0; lane < 3; ++lane) {
                const int o = 2 - lane;
                const long coefficient = std::lround(matrix.m[o][channel] * outScale / inScale * unit);
                t->sums[c][v][lane] = static_cast<std::int32_t>(valueOf(channel, v) * coefficient + (c == 0 ? t->offset[o] : 0));
            }
        }
    }
    if (first) {
        const auto fixed = [&](int channel, int v) {
            return std::clamp(std::lround(first->evaluate(channel, v / 255.f) * kUnit), -8L * kUnit, 8L * kUnit);
        };
        for (int v = 0; v < 256; ++v) {
            for (int c = 0; c < 3; ++c) {
                // Byte c of a pixel holds channel 2 − c; the value as a 16-bit word.
                const auto value = static_cast<std::uint16_t>(fixed(2 - c, v));
                t->firstLow[c][v] = static_cast<std::uint8_t>(value & 0xFF);
                t->firstHigh[c][v] = static_cast<std::uint8_t>(value >> 8);
            }
        }
    }
    if (last) {
        for (int o = 0; o < 3; ++o) {
            for (int i = 0; i < kLevels; ++i) {
                const float value = std::clamp(last->evaluate(o, static_cast<float>(i) / (kLevels - 1)), 0.f, 1.f);
                // R, G, B land in bytes 2, 1, 0 of a BGRA pixel.
                const auto byte = static_cast<std::uint8_t>(value * 255.f + 0.5f);
                t->finishByte[o][i] = byte;
                t->finish[o][i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(byte) << (8 * (2 - o)));
            }
        }
        // A grey matrix (every output alike) needs only one level per pixel.
        t->greyLast = t->pairBR[0] == t->pairBR[1] && t->pairBR[1] == t->pairBR[2] && t->pairG[0] == t->pairG[1] && t->pairG[1] == t->pairG[2] &&
                      t->offset[0] == t->offset[1] && t->offset[1] == t->offset[2];
        for (int i = 0; i < kLevels; ++i) {
            t->finishGrey[i] = t->finish[0][i] | t->finish[1][i] | t->finish[2][i];
            t->finishGreyOpaque[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(t->finishGrey[i]) | 0xFF000000u);
            t->finishOpaque[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(t->finish[0][i]) | 0xFF000000u);
        }
        if (offsetOnAlpha) {
            // Each output's levels from its lowest to its highest, lifted.
            std::array<long, 3> highest{};
            bool fits = true;
            for (int o = 0; o < 3; ++o) {
                long sum = t->offset[o];
                for (int in = 0; in < 3; ++in) sum += std::max(0L, std::lround(matrix.m[o][in] * outScale / inScale * unit) * 255);
                highest[o] = (sum >> shift) + reachShift[o];
                fits = fits && highest[o] < 32768;
            }
            for (int table = 0; fits && table < 4; ++table) {
                const int o = std::max(0, table - 1);
                auto& reach = t->reach[static_cast<std::size_t>(table)];
                reach.resize(static_cast<std::size_t>(highest[o] + 1));
                for (long i = 0; i <= highest[o]; ++i) {
                    const int level = static_cast<int>(std::clamp(i - reachShift[o], 0L, static_cast<long>(kLevels - 1)));
                    reach[static_cast<std::size_t>(i)] = table == 0 ? t->finishOpaque[level] : t->finish[o][level];
                }
            }
        }
        t->finishInSteps = true;
        for (int o = 0; o < 3; ++o) {
            for (int group = 0; group < 256; ++group) {
                const std::uint8_t* bytes = t->finishByte[o].data() + 8 * group;
                t->finishBase[o][group] = bytes[0];
                for (int f = 1; f < 8; ++f) {
                    const int step = bytes[f] - bytes[f - 1];
                    if (step > 1 || step < -1) t->finishInSteps = false;
                    if (step == 1) t->finishUp[o][group] |= static_cast<std::uint8_t>(1 << f);
                    if (step == -1) t->finishDown[o][group] |= static_cast<std::uint8_t>(1 << f);
                }
            }
        }
    }
    kept.keep(TableStages{TableStages::copyOf(first), matrix, TableStages::copyOf(last)}, t);
    return FixedPointKernel(std::move(t));
}

void FixedPointKernel::runByteCurves(const ByteCurves& curves, const cv::Mat& src, cv::Mat& dst) {
    CV_Assert(src.type() == CV_8UC4 && dst.type() == CV_8UC4 && src.size() == dst.size());
#ifdef ORLUNE_HAS_X86_KERNELS
    if (variant() == Variant::avx512vbmi) {
        runBands(src, dst, [&](const std::uint32_t* in, std::uint32_t* out, int width) {
            FixedPointRows::runByteCurvesAvx512vbmi(curves, in, out, width);
        });
        return;
    }
#endif
    // Each entry already in its place in a BGRA pixel.
    std::array<std::array<std::uint32_t, 256>, 3> table{};
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) table[c][v] = static_cast<std::uint32_t>(curves[c][v]) << (8 * c);
    }
    runBands(src, dst, [&](const std::uint32_t* in, std::uint32_t* out, int width) {
        // Each byte read on its own: a load, where taking it out of the whole pixel costs a shift and a mask.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
#pragma GCC unroll 4
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* px = bytes + 4 * x;
            out[x] = table[0][px[0]] | table[1][px[1]] | table[2][px[2]] | (in[x] & 0xFF000000u);
        }
    });
}

void FixedPointKernel::run(const cv::Mat& src, cv::Mat& dst) const {
    CV_Assert(src.type() == CV_8UC4 && dst.type() == CV_8UC4 && src.size() == dst.size());
    const Tables& t = *tables_;
    const RowRunner runner = runnerFor(variant(), t);
    runBands(src, dst, [&](const std::uint32_t* in, std::uint32_t* out, int width) { runner(t, in, out, width); });
}

}  // namespace Imaging
