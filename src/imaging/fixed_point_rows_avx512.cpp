#include "imaging/fixed_point_rows.h"

#ifdef ORLUNE_HAS_X86_KERNELS
#include <immintrin.h>

#include <array>
#include <cstring>

#define ORLUNE_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512bitalg")))
// The helpers are always inlined, so their vectors stay in registers.
#define ORLUNE_VBMI_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512bitalg"), always_inline)) inline
// GCC 12's AVX-512 headers start some results from a deliberately undefined
// vector, which its own uninitialised-use check reports once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace Imaging::FixedPointRows {
namespace {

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
ORLUNE_VBMI void runRowVbmi(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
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

// Sixteen pixels' B, G and R bytes each through its own 256-entry table.
ORLUNE_VBMI_INLINE __m512i curvedBytes(const FixedPointKernel::ByteCurves& curves, __m512i px) {
    const __mmask64 byte0 = 0x1111111111111111ull;
    __m512i out = px;
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) out = _mm512_mask_mov_epi8(out, byte0 << c, lookup256(curves[c].data(), px));
    return out;
}

template <bool kFirst, bool kLast>
RowRunner vbmiFor(const Tables& t) {
    return t.finishInSteps ? runRowVbmi<kFirst, kLast, true> : runRowVbmi<kFirst, kLast, false>;
}

}  // namespace

RowRunner avx512vbmiRunner(const Tables& t) {
    if (t.hasFirst) return t.hasLast ? vbmiFor<true, true>(t) : vbmiFor<true, false>(t);
    return t.hasLast ? vbmiFor<false, true>(t) : vbmiFor<false, false>(t);
}

ORLUNE_VBMI void runByteCurvesAvx512vbmi(const FixedPointKernel::ByteCurves& curves, const std::uint32_t* in, std::uint32_t* out, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16) _mm512_storeu_si512(out + x, curvedBytes(curves, _mm512_loadu_si512(in + x)));
    if (x < width) {
        const __mmask16 rest = static_cast<__mmask16>((1u << (width - x)) - 1);
        _mm512_mask_storeu_epi32(out + x, rest, curvedBytes(curves, _mm512_maskz_loadu_epi32(rest, in + x)));
    }
}

}  // namespace Imaging::FixedPointRows

#pragma GCC diagnostic pop
#undef ORLUNE_VBMI
#undef ORLUNE_VBMI_INLINE
#endif
