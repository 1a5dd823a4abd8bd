#include "imaging/fixed_point_kernel.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLUNE_HAS_AVX2_KERNEL 1
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Imaging {
namespace {

using Tables = FixedPointKernel::Tables;

using RowRunner = void (*)(const Tables&, const cv::Mat&, cv::Mat&, int, int);

// The matrix's coefficients as vectors, made once per band of rows.
struct PortableConstants {
    cv::v_int16x8 pairBR[3], pairG[3];
    cv::v_int32x4 offset[3];
};

// Four pixels at a time with OpenCV's portable 128-bit vectors; the tables are
// read one entry at a time. Levels are clamped by saturating packs, which
// every instruction set has for 16-bit values.
template <bool kFirst, bool kLast>
inline void mapPixels4(const Tables& t, const PortableConstants& k, const std::uint32_t* in, std::uint32_t* out) {
    const cv::v_uint32x4 px = cv::v_load(in);
    cv::v_int16x8 pairBR, pairG;
    if constexpr (kFirst) {
        const auto br = [&](int i) { return t.firstB[in[i] & 0xFF] | t.firstR[(in[i] >> 16) & 0xFF]; };
        const auto g = [&](int i) { return t.firstG[(in[i] >> 8) & 0xFF]; };
        pairBR = cv::v_reinterpret_as_s16(cv::v_int32x4(br(0), br(1), br(2), br(3)));
        pairG = cv::v_reinterpret_as_s16(cv::v_int32x4(g(0), g(1), g(2), g(3)));
    } else {
        const cv::v_uint32x4 lowBytes = cv::v_setall_u32(0x00FF00FF);
        pairBR = cv::v_reinterpret_as_s16(px & lowBytes);
        pairG = cv::v_reinterpret_as_s16((px >> 8) & lowBytes);
    }
    cv::v_int32x4 sum[3];
    for (int o = 0; o < 3; ++o) sum[o] = (cv::v_dotprod(pairBR, k.pairBR[o]) + cv::v_dotprod(pairG, k.pairG[o]) + k.offset[o]) >> t.shift;
    if constexpr (kLast) {
        // Levels of R and G, then of B, clamped to 0 … top.
        const cv::v_int16x8 zero = cv::v_setzero_s16(), top = cv::v_setall_s16(static_cast<short>(t.top));
        alignas(16) std::int16_t rg[8], b[8];
        cv::v_store_aligned(rg, cv::v_min(cv::v_max(cv::v_pack(sum[0], sum[1]), zero), top));
        cv::v_store_aligned(b, cv::v_min(cv::v_max(cv::v_pack(sum[2], sum[2]), zero), top));
        for (int i = 0; i < 4; ++i) {
            // The byte tables: a quarter the size of the word ones, so they stay in the first-level cache.
            out[i] = (static_cast<std::uint32_t>(t.finishByte[0][rg[i]]) << 16) | (static_cast<std::uint32_t>(t.finishByte[1][rg[4 + i]]) << 8) |
                     t.finishByte[2][b[i]] | (in[i] & 0xFF000000u);
        }
    } else {
        // B, G, R and alpha of the four pixels as bytes, clamped to 0 … 255 by
        // the packs, then interleaved into pixels twice over.
        const cv::v_int32x4 alpha = cv::v_reinterpret_as_s32(px >> 24);
        const cv::v_uint8x16 planes = cv::v_pack_u(cv::v_pack(sum[2], sum[1]), cv::v_pack(sum[0], alpha));
        cv::v_uint8x16 pairs, spare, pixels;
        cv::v_zip(planes, cv::v_rotate_right<8>(planes), pairs, spare);
        cv::v_zip(pairs, cv::v_rotate_right<8>(pairs), pixels, spare);
        cv::v_store(out, cv::v_reinterpret_as_u32(pixels));
    }
}

template <bool kFirst, bool kLast>
void runRowsPortable(const Tables& t, const cv::Mat& src, cv::Mat& dst, int firstRow, int endRow) {
    PortableConstants k;
    for (int o = 0; o < 3; ++o) {
        k.pairBR[o] = cv::v_reinterpret_as_s16(cv::v_setall_s32(t.pairBR[o]));
        k.pairG[o] = cv::v_reinterpret_as_s16(cv::v_setall_s32(t.pairG[o]));
        k.offset[o] = cv::v_setall_s32(t.offset[o]);
    }
    const int width = src.cols;
    for (int y = firstRow; y < endRow; ++y) {
        const auto* in = src.ptr<std::uint32_t>(y);
        auto* out = dst.ptr<std::uint32_t>(y);
        int x = 0;
        for (; x + 4 <= width; x += 4) mapPixels4<kFirst, kLast>(t, k, in + x, out + x);
        if (x < width) {
            // The last few pixels go through the same arithmetic, padded to four.
            std::uint32_t rest[4] = {};
            const std::size_t bytes = static_cast<std::size_t>(width - x) * sizeof(std::uint32_t);
            std::memcpy(rest, in + x, bytes);
            mapPixels4<kFirst, kLast>(t, k, rest, rest);
            std::memcpy(out + x, rest, bytes);
        }
    }
}

#ifdef ORLUNE_HAS_AVX2_KERNEL
#define ORLUNE_AVX2 __attribute__((target("avx2")))

struct Constants {
    __m256i byteMask, lowBytes, alphaMask, zero, top;
    __m128i shift;
    __m256i pairBR[3], pairG[3], offset[3];
};

ORLUNE_AVX2 Constants constantsOf(const Tables& t) {
    Constants k;
    k.byteMask = _mm256_set1_epi32(0xFF);
    k.lowBytes = _mm256_set1_epi32(0x00FF00FF);
    k.alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    k.zero = _mm256_setzero_si256();
    k.top = _mm256_set1_epi32(t.top);
    k.shift = _mm_cvtsi32_si128(t.shift);
    for (int o = 0; o < 3; ++o) {
        k.pairBR[o] = _mm256_set1_epi32(t.pairBR[o]);
        k.pairG[o] = _mm256_set1_epi32(t.pairG[o]);
        k.offset[o] = _mm256_set1_epi32(t.offset[o]);
    }
    return k;
}

// Eight BGRA pixels through [curve] matrix [curve]; alpha passes through. The
// curves are read one entry at a time: scalar loads pipeline well on every
// x86, where AVX2 gathers are slow on many processors.
template <bool kFirst, bool kLast>
ORLUNE_AVX2 inline void mapPixels(const Tables& t, const Constants& k, const std::uint32_t* in, std::uint32_t* out) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i pairBR, pairG;
    if constexpr (kFirst) {
        const auto br = [&](int i) { return t.firstB[in[i] & 0xFF] | t.firstR[(in[i] >> 16) & 0xFF]; };
        const auto g = [&](int i) { return t.firstG[(in[i] >> 8) & 0xFF]; };
        pairBR = _mm256_setr_epi32(br(0), br(1), br(2), br(3), br(4), br(5), br(6), br(7));
        pairG = _mm256_setr_epi32(g(0), g(1), g(2), g(3), g(4), g(5), g(6), g(7));
    } else {
        // The bytes themselves, in 16-bit halves: (B, R) and (G, A); A's coefficient is 0.
        pairBR = _mm256_and_si256(px, k.lowBytes);
        pairG = _mm256_and_si256(_mm256_srli_epi32(px, 8), k.lowBytes);
    }
    __m256i level[3];
    for (int o = 0; o < 3; ++o) {
        __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairBR, k.pairBR[o]), _mm256_madd_epi16(pairG, k.pairG[o]));
        sum = _mm256_sra_epi32(_mm256_add_epi32(sum, k.offset[o]), k.shift);
        level[o] = _mm256_min_epi32(_mm256_max_epi32(sum, k.zero), k.top);
    }
    if constexpr (kLast) {
        alignas(32) std::int32_t levels[3][8];
        for (int o = 0; o < 3; ++o) _mm256_store_si256(reinterpret_cast<__m256i*>(levels[o]), level[o]);
        for (int i = 0; i < 8; ++i) {
            out[i] = static_cast<std::uint32_t>(t.finish[0][levels[0][i]] | t.finish[1][levels[1][i]] | t.finish[2][levels[2][i]]) |
                     (in[i] & 0xFF000000u);
        }
    } else {
        const __m256i colour =
            _mm256_or_si256(_mm256_or_si256(level[2], _mm256_slli_epi32(level[1], 8)), _mm256_slli_epi32(level[0], 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(colour, _mm256_and_si256(px, k.alphaMask)));
    }
}

template <bool kFirst, bool kLast>
ORLUNE_AVX2 void runRows(const Tables& t, const cv::Mat& src, cv::Mat& dst, int firstRow, int endRow) {
    const Constants k = constantsOf(t);
    const int width = src.cols;
    for (int y = firstRow; y < endRow; ++y) {
        const auto* in = src.ptr<std::uint32_t>(y);
        auto* out = dst.ptr<std::uint32_t>(y);
        int x = 0;
        for (; x + 8 <= width; x += 8) mapPixels<kFirst, kLast>(t, k, in + x, out + x);
        if (x < width) {
            // The last few pixels go through the same arithmetic, padded to eight.
            std::uint32_t rest[8] = {};
            const std::size_t bytes = static_cast<std::size_t>(width - x) * sizeof(std::uint32_t);
            std::memcpy(rest, in + x, bytes);
            mapPixels<kFirst, kLast>(t, k, rest, rest);
            std::memcpy(out + x, rest, bytes);
        }
    }
}

#undef ORLUNE_AVX2
#endif

#ifdef ORLUNE_HAS_AVX2_KERNEL
#define ORLUNE_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512bitalg")))
// The helpers are always inlined, so their vectors stay in registers.
#define ORLUNE_VBMI_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512bitalg"), always_inline)) inline
// GCC 12's AVX-512 headers start some results from a deliberately undefined
// vector, which its own uninitialised-use check reports once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The loops below are unrolled so that every vector stays in a register.
// Byte lookups 64 at a time: vpermi2b reads a 128-byte slice of a table at the
// low seven bits of every index byte.
ORLUNE_VBMI_INLINE __m512i slice(const std::uint8_t* table, __m512i index) {
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(table), index, _mm512_loadu_si512(table + 64));
}

// Every byte of `index` looked up in a 256-entry table; bit 7 picks the half.
ORLUNE_VBMI_INLINE __m512i lookup256(const std::uint8_t* table, __m512i index) {
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), slice(table, index), slice(table + 128, index));
}

// Every level (0 … kLevels − 1, as its low seven bits and its high four) looked
// up in a kLevels-entry table: one slice per value of the high bits, chosen
// bit by bit.
ORLUNE_VBMI inline __m512i lookupLevels(const std::uint8_t* table, __m512i low, __m512i high) {
    static_assert(FixedPointKernel::kLevels == 16 * 128);
    __m512i r[16];
#pragma GCC unroll 16
    for (int s = 0; s < 16; ++s) r[s] = slice(table + 128 * s, low);
#pragma GCC unroll 16
    for (int bit = 0, step = 1; bit < 4; ++bit, step *= 2) {
        const __mmask64 set = _mm512_test_epi8_mask(high, _mm512_set1_epi8(static_cast<char>(1 << bit)));
#pragma GCC unroll 16
        for (int s = 0; s + step < 16; s += 2 * step) r[s] = _mm512_mask_blend_epi8(set, r[s], r[s + step]);
    }
    return r[0];
}

// The same from a curve kept in steps (see Tables): the byte of the group's
// first level, plus the steps up, less the steps down, among the levels of the
// group up to this one.
ORLUNE_VBMI_INLINE __m512i lookupSteps(const Tables& t, int channel, __m512i group, __m512i withinGroup) {
    // Bits 1 … f for f = 0 … 7 (repeated so that every 128-bit lane has them).
    const __m512i upTo = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 2, 6, 14, 30, 62, 126, -2, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m512i mask = _mm512_shuffle_epi8(upTo, withinGroup);
    const __m512i base = lookup256(t.finishBase[channel].data(), group);
    const __m512i up = _mm512_popcnt_epi8(_mm512_and_si512(lookup256(t.finishUp[channel].data(), group), mask));
    const __m512i down = _mm512_popcnt_epi8(_mm512_and_si512(lookup256(t.finishDown[channel].data(), group), mask));
    return _mm512_sub_epi8(_mm512_add_epi8(base, up), down);
}

// The matrix on sixteen pixels' (B, R) and (G, –) pairs of 16-bit values, as
// AVX2 does: the three outputs (levels of R, G, B).
ORLUNE_VBMI_INLINE void levelsOf(const Tables& t, __m512i pairBR, __m512i pairG, __m512i level[3]) {
    const __m128i shift = _mm_cvtsi32_si128(t.shift);
#pragma GCC unroll 16
    for (int o = 0; o < 3; ++o) {
        __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(pairBR, _mm512_set1_epi32(t.pairBR[o])),
                                       _mm512_madd_epi16(pairG, _mm512_set1_epi32(t.pairG[o])));
        sum = _mm512_sra_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(t.offset[o])), shift);
        level[o] = _mm512_min_epi32(_mm512_max_epi32(sum, _mm512_setzero_si512()), _mm512_set1_epi32(t.top));
    }
}

// Byte c of pixel p < 32 is byte 4p + c of two pixel vectors together; likewise for p ≥ 32.
constexpr auto kChannelBytes = [] {
    std::array<std::array<std::uint8_t, 64>, 3> indices{};
    for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < 64; ++b) indices[c][b] = static_cast<std::uint8_t>(4 * (b % 32) + c);
    }
    return indices;
}();

// Lane l of vector q from lane q of part l: a 4 × 4 transpose of 128-bit lanes.
ORLUNE_VBMI_INLINE void transposeLanes(const __m512i part[4], __m512i ordered[4]) {
    const __m512i t0 = _mm512_shuffle_i32x4(part[0], part[1], 0x44), t1 = _mm512_shuffle_i32x4(part[0], part[1], 0xEE);
    const __m512i t2 = _mm512_shuffle_i32x4(part[2], part[3], 0x44), t3 = _mm512_shuffle_i32x4(part[2], part[3], 0xEE);
    ordered[0] = _mm512_shuffle_i32x4(t0, t2, 0x88);
    ordered[1] = _mm512_shuffle_i32x4(t0, t2, 0xDD);
    ordered[2] = _mm512_shuffle_i32x4(t1, t3, 0x88);
    ordered[3] = _mm512_shuffle_i32x4(t1, t3, 0xDD);
}

// The first curve on 64 pixels: each channel's bytes gathered into one
// vector and looked up there, 64 at a time, then spread back into the (B, R)
// and (G, –) pairs of 16 pixels each, in pixel order.
ORLUNE_VBMI_INLINE void firstPairs(const Tables& t, const __m512i px[4], __m512i pairBR[4], __m512i pairG[4]) {
    __m512i low[3], high[3];
#pragma GCC unroll 16
    for (int c = 0; c < 3; ++c) {
        const __m512i index = _mm512_loadu_si512(kChannelBytes[c].data());
        const __m512i bytes = _mm512_mask_blend_epi8(0xFFFFFFFF00000000ull, _mm512_permutex2var_epi8(px[0], index, px[1]),
                                                     _mm512_permutex2var_epi8(px[2], index, px[3]));
        low[c] = lookup256(t.firstLow[c].data(), bytes);
        high[c] = lookup256(t.firstHigh[c].data(), bytes);
    }
    // 16-bit values: in 128-bit lane j, the first vector holds pixels 16j … 16j + 7, the second 16j + 8 … 16j + 15.
    const __m512i b0 = _mm512_unpacklo_epi8(low[0], high[0]), b1 = _mm512_unpackhi_epi8(low[0], high[0]);
    const __m512i g0 = _mm512_unpacklo_epi8(low[1], high[1]), g1 = _mm512_unpackhi_epi8(low[1], high[1]);
    const __m512i r0 = _mm512_unpacklo_epi8(low[2], high[2]), r1 = _mm512_unpackhi_epi8(low[2], high[2]);
    const __m512i zero = _mm512_setzero_si512();
    // Pairs: in lane j of part l, pixels 16j + 4l … 16j + 4l + 3.
    const __m512i br[4] = {_mm512_unpacklo_epi16(b0, r0), _mm512_unpackhi_epi16(b0, r0), _mm512_unpacklo_epi16(b1, r1),
                           _mm512_unpackhi_epi16(b1, r1)};
    const __m512i gg[4] = {_mm512_unpacklo_epi16(g0, zero), _mm512_unpackhi_epi16(g0, zero), _mm512_unpacklo_epi16(g1, zero),
                           _mm512_unpackhi_epi16(g1, zero)};
    // Pixel order: lane l of vector q is lane q of part l.
    transposeLanes(br, pairBR);
    transposeLanes(gg, pairG);
}

// Shuffle controls that take byte 4q + i of every 128-bit lane to byte c of its dword i.
constexpr auto kPlacements = [] {
    std::array<std::array<std::array<char, 16>, 3>, 4> controls{};
    for (int q = 0; q < 4; ++q) {
        for (int c = 0; c < 3; ++c) {
            for (int b = 0; b < 16; ++b) controls[q][c][b] = b % 4 == c ? static_cast<char>(4 * q + b / 4) : static_cast<char>(0x80);
        }
    }
    return controls;
}();

ORLUNE_VBMI_INLINE __m512i placed(__m512i bytes, int q, int c) {
    const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPlacements[q][c].data()));
    return _mm512_shuffle_epi8(bytes, _mm512_broadcast_i32x4(control));
}

// 64 BGRA pixels through [curve] matrix [curve]; alpha passes through. kSteps:
// the last curve is read in steps (see Tables).
template <bool kFirst, bool kLast, bool kSteps>
ORLUNE_VBMI_INLINE void mapPixels64(const Tables& t, const std::uint32_t* in, std::uint32_t* out) {
    const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    __m512i px[4], level[4][3];
#pragma GCC unroll 16
    for (int q = 0; q < 4; ++q) px[q] = _mm512_loadu_si512(in + 16 * q);
    if constexpr (kFirst) {
        __m512i pairBR[4], pairG[4];
        firstPairs(t, px, pairBR, pairG);
#pragma GCC unroll 16
        for (int q = 0; q < 4; ++q) levelsOf(t, pairBR[q], pairG[q], level[q]);
    } else {
        // The bytes themselves, in 16-bit halves: (B, R) and (G, A); A's coefficient is 0.
        const __m512i lowBytes = _mm512_set1_epi32(0x00FF00FF);
#pragma GCC unroll 16
        for (int q = 0; q < 4; ++q) {
            levelsOf(t, _mm512_and_si512(px[q], lowBytes), _mm512_and_si512(_mm512_srli_epi32(px[q], 8), lowBytes), level[q]);
        }
    }
    if constexpr (!kLast) {
#pragma GCC unroll 16
        for (int q = 0; q < 4; ++q) {
            const __m512i colour = _mm512_or_si512(_mm512_or_si512(level[q][2], _mm512_slli_epi32(level[q][1], 8)),
                                                   _mm512_slli_epi32(level[q][0], 16));
            _mm512_storeu_si512(out + 16 * q, _mm512_or_si512(colour, _mm512_and_si512(px[q], alphaMask)));
        }
    } else {
        // Levels packed to bytes: in every 128-bit lane j, byte 4q + i holds
        // pixel 16q + 4j + i.
        __m512i channel[3];
#pragma GCC unroll 16
        for (int o = 0; o < 3; ++o) {
            const __m512i words0 = _mm512_packus_epi32(level[0][o], level[1][o]);
            const __m512i words1 = _mm512_packus_epi32(level[2][o], level[3][o]);
            if constexpr (kSteps) {
                const __m512i lowThreeBits = _mm512_set1_epi16(7);
                const __m512i group = _mm512_packus_epi16(_mm512_srli_epi16(words0, 3), _mm512_srli_epi16(words1, 3));
                const __m512i within = _mm512_packus_epi16(_mm512_and_si512(words0, lowThreeBits), _mm512_and_si512(words1, lowThreeBits));
                channel[o] = lookupSteps(t, o, group, within);
            } else {
                const __m512i sevenBits = _mm512_set1_epi16(0x7F);
                const __m512i low = _mm512_packus_epi16(_mm512_and_si512(words0, sevenBits), _mm512_and_si512(words1, sevenBits));
                const __m512i high = _mm512_packus_epi16(_mm512_srli_epi16(words0, 7), _mm512_srli_epi16(words1, 7));
                channel[o] = lookupLevels(t.finishByte[o].data(), low, high);
            }
        }
        // Back to pixel order: B, G, R of pixel 16q + 4j + i to bytes 0, 1, 2 of dword i of lane j.
#pragma GCC unroll 16
        for (int q = 0; q < 4; ++q) {
            const __m512i colour = _mm512_or_si512(_mm512_or_si512(placed(channel[2], q, 0), placed(channel[1], q, 1)), placed(channel[0], q, 2));
            _mm512_storeu_si512(out + 16 * q, _mm512_or_si512(colour, _mm512_and_si512(px[q], alphaMask)));
        }
    }
}

template <bool kFirst, bool kLast, bool kSteps>
ORLUNE_VBMI void runRowsVbmi(const Tables& t, const cv::Mat& src, cv::Mat& dst, int firstRow, int endRow) {
    const int width = src.cols;
    for (int y = firstRow; y < endRow; ++y) {
        const auto* in = src.ptr<std::uint32_t>(y);
        auto* out = dst.ptr<std::uint32_t>(y);
        int x = 0;
        for (; x + 64 <= width; x += 64) mapPixels64<kFirst, kLast, kSteps>(t, in + x, out + x);
        if (x < width) {
            // The last few pixels go through the same arithmetic, padded to 64.
            std::uint32_t rest[64] = {};
            const std::size_t bytes = static_cast<std::size_t>(width - x) * sizeof(std::uint32_t);
            std::memcpy(rest, in + x, bytes);
            mapPixels64<kFirst, kLast, kSteps>(t, rest, rest);
            std::memcpy(out + x, rest, bytes);
        }
    }
}

// Sixteen pixels' B, G and R bytes each through its own 256-entry table.
ORLUNE_VBMI_INLINE __m512i curvedBytes(const FixedPointKernel::ByteCurves& curves, __m512i px) {
    const __mmask64 byte0 = 0x1111111111111111ull;
    __m512i out = px;
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) out = _mm512_mask_mov_epi8(out, byte0 << c, lookup256(curves[c].data(), px));
    return out;
}

ORLUNE_VBMI void runByteCurvesVbmi(const FixedPointKernel::ByteCurves& curves, const cv::Mat& src, cv::Mat& dst, int firstRow, int endRow) {
    const int width = src.cols;
    for (int y = firstRow; y < endRow; ++y) {
        const auto* in = src.ptr<std::uint32_t>(y);
        auto* out = dst.ptr<std::uint32_t>(y);
        int x = 0;
        for (; x + 16 <= width; x += 16) _mm512_storeu_si512(out + x, curvedBytes(curves, _mm512_loadu_si512(in + x)));
        if (x < width) {
            const __mmask16 rest = static_cast<__mmask16>((1u << (width - x)) - 1);
            _mm512_mask_storeu_epi32(out + x, rest, curvedBytes(curves, _mm512_maskz_loadu_epi32(rest, in + x)));
        }
    }
}

#pragma GCC diagnostic pop
#undef ORLUNE_VBMI
#undef ORLUNE_VBMI_INLINE
#endif

bool hasAvx2() {
#ifdef ORLUNE_HAS_AVX2_KERNEL
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool hasVbmi() {
#ifdef ORLUNE_HAS_AVX2_KERNEL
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

template <bool kFirst, bool kLast>
RowRunner rowRunner(Variant variant, bool steps) {
#ifdef ORLUNE_HAS_AVX2_KERNEL
    if (variant == Variant::avx512vbmi) return steps ? runRowsVbmi<kFirst, kLast, true> : runRowsVbmi<kFirst, kLast, false>;
    if (variant == Variant::avx2) return runRows<kFirst, kLast>;
#endif
    (void)variant;
    (void)steps;
    return runRowsPortable<kFirst, kLast>;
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

std::optional<FixedPointKernel> FixedPointKernel::make(const ToneCurves* first, const ColorMatrix& matrix, const ToneCurves* last) {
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
    for (int o = 0; o < 3; ++o) {
        const auto coefficient = [&](int in) { return std::lround(matrix.m[o][in] * outScale / inScale * unit); };
        t->pairBR[o] = pair(coefficient(2), coefficient(0));
        t->pairG[o] = pair(coefficient(1), 0);
        const double offset = matrix.m[o][3] * outScale * unit + unit / 2;
        if (std::abs(offset) > (1 << 29)) return std::nullopt;
        t->offset[o] = static_cast<std::int32_t>(std::lround(offset));
    }

    if (first) {
        const auto fixed = [&](int channel, int v) {
            return std::clamp(std::lround(first->evaluate(channel, v / 255.f) * kUnit), -8L * kUnit, 8L * kUnit);
        };
        for (int v = 0; v < 256; ++v) {
            t->firstB[v] = pair(fixed(2, v), 0);
            t->firstR[v] = pair(0, fixed(0, v));
            t->firstG[v] = pair(fixed(1, v), 0);
            const std::int32_t values[3] = {t->firstB[v], t->firstG[v], t->firstR[v] >> 16};
            for (int c = 0; c < 3; ++c) {
                t->firstLow[c][v] = static_cast<std::uint8_t>(values[c] & 0xFF);
                t->firstHigh[c][v] = static_cast<std::uint8_t>((values[c] >> 8) & 0xFF);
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
    return FixedPointKernel(std::move(t));
}

void FixedPointKernel::runByteCurves(const ByteCurves& curves, const cv::Mat& src, cv::Mat& dst) {
    CV_Assert(src.type() == CV_8UC4 && dst.type() == CV_8UC4 && src.size() == dst.size());
#ifdef ORLUNE_HAS_AVX2_KERNEL
    if (variant() == Variant::avx512vbmi) {
        cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) { runByteCurvesVbmi(curves, src, dst, rows.start, rows.end); },
                          std::max(1.0, src.rows / 16.0));
        return;
    }
#endif
    // Each entry already in its place in a BGRA pixel.
    std::array<std::array<std::uint32_t, 256>, 3> table{};
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) table[c][v] = static_cast<std::uint32_t>(curves[c][v]) << (8 * c);
    }
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* in = src.ptr<std::uint32_t>(y);
            auto* out = dst.ptr<std::uint32_t>(y);
            for (int x = 0; x < src.cols; ++x) {
                const std::uint32_t px = in[x];
                out[x] = table[0][px & 0xFF] | table[1][(px >> 8) & 0xFF] | table[2][(px >> 16) & 0xFF] | (px & 0xFF000000u);
            }
        }
    }, std::max(1.0, src.rows / 16.0));
}

void FixedPointKernel::run(const cv::Mat& src, cv::Mat& dst) const {
    CV_Assert(src.type() == CV_8UC4 && dst.type() == CV_8UC4 && src.size() == dst.size());
    const Tables& t = *tables_;
    const Variant chosen = variant();
    const bool steps = t.finishInSteps;
    const RowRunner runner = t.hasFirst ? (t.hasLast ? rowRunner<true, true>(chosen, steps) : rowRunner<true, false>(chosen, steps))
                                        : (t.hasLast ? rowRunner<false, true>(chosen, steps) : rowRunner<false, false>(chosen, steps));
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) { runner(t, src, dst, rows.start, rows.end); },
                      std::max(1.0, src.rows / 16.0));
}

}  // namespace Imaging
