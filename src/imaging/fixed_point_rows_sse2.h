#pragma once

// The portable kernel's rows, in a header because the AVX2 kernel compiles
// the same rows again in AVX's three-operand form.
#include "imaging/fixed_point_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ORLUNE_HAS_SSE2_KERNEL 1
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Imaging::FixedPointRows {

// One pixel in plain integers: the arithmetic every variant performs. The
// matrix's sum is three lookups in the per-input tables, where the offset and
// any first curve are already folded in.
template <bool kLast>
inline std::uint32_t mapPixel(const Tables& t, std::uint32_t px) {
    const auto& b = t.sums[0][px & 0xFF];
    const auto& g = t.sums[1][(px >> 8) & 0xFF];
    const auto& r = t.sums[2][(px >> 16) & 0xFF];
    int level[3];
#pragma GCC unroll 3
    for (int l = 0; l < 3; ++l) level[l] = std::clamp((b[l] + g[l] + r[l]) >> t.shift, 0, t.top);
    if constexpr (kLast) {
        // Levels in BGRA order; the last curve's tables in R, G, B order, already in their bytes.
        return static_cast<std::uint32_t>(t.finish[0][level[2]] | t.finish[1][level[1]] | t.finish[2][level[0]]) | (px & 0xFF000000u);
    } else {
        return static_cast<std::uint32_t>(level[0] | (level[1] << 8) | (level[2] << 16)) | (px & 0xFF000000u);
    }
}

// The portable variant: what every x86-64 has (SSE2), else plain integers.
// Without a first curve the matrix runs as 16-bit multiply-adds, four pixels
// to a vector; with one, each pixel's three sums are three 16-byte table
// entries added together, so the curve costs nothing extra. The last curve is
// read one entry at a time: scalar loads, which the processor overlaps.
// kGrey: the matrix gives one level for all three outputs, so each pixel
// takes one lookup in a table of whole pixels.
template <bool kFirst, bool kLast, bool kGrey = false>
__attribute__((always_inline)) inline void runRowPortable(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
    int x = 0;
#ifdef ORLUNE_HAS_SSE2_KERNEL
    const __m128i shift = _mm_cvtsi32_si128(t.shift);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(static_cast<short>(t.top));
    // The levels go through memory on purpose: loads from it run three to a
    // cycle, where moving them from vector to integer registers runs one.
    // Four opaque pixels, as camera frames are, take their alpha from a table
    // that carries it instead of from the input.
    [[maybe_unused]] const auto finishFour = [&](std::uint16_t(&levels)[16], int stride, int offsetB, int offsetG, int offsetR, int at) {
        asm("" : "+m"(levels));
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, alphaMask), alphaMask)) == 0xFFFF) {
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                if constexpr (kGrey) {
                    out[at + i] = static_cast<std::uint32_t>(t.finishGreyOpaque[levels[offsetB + stride * i]]);
                } else {
                    out[at + i] = static_cast<std::uint32_t>(t.finishOpaque[levels[offsetR + stride * i]] | t.finish[1][levels[offsetG + stride * i]] |
                                                             t.finish[2][levels[offsetB + stride * i]]);
                }
            }
            return;
        }
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            if constexpr (kGrey) {
                out[at + i] = static_cast<std::uint32_t>(t.finishGrey[levels[offsetB + stride * i]]) | (in[at + i] & 0xFF000000u);
            } else {
                out[at + i] = static_cast<std::uint32_t>(t.finish[0][levels[offsetR + stride * i]] | t.finish[1][levels[offsetG + stride * i]] |
                                                         t.finish[2][levels[offsetB + stride * i]]) |
                              (in[at + i] & 0xFF000000u);
            }
        }
    };
    if constexpr (kFirst) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
        const auto sumOf = [&](int p) {
            const std::uint8_t* px = bytes + 4 * p;
            const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(t.sums[0][px[0]].data()));
            const __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(t.sums[1][px[1]].data()));
            const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(t.sums[2][px[2]].data()));
            return _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(b, g), r), shift);
        };
        for (; x + 4 <= width; x += 4) {
            // Lanes B, G, R, 0 of each pixel: packed, they are already in pixel order.
            const __m128i first = _mm_packs_epi32(sumOf(x), sumOf(x + 1));
            const __m128i second = _mm_packs_epi32(sumOf(x + 2), sumOf(x + 3));
            if constexpr (kLast) {
                alignas(16) std::uint16_t levels[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(levels), _mm_min_epi16(_mm_max_epi16(first, zero), top));
                _mm_store_si128(reinterpret_cast<__m128i*>(levels + 8), _mm_min_epi16(_mm_max_epi16(second, zero), top));
                finishFour(levels, 4, 0, 1, 2, x);
            } else {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                const __m128i colour = _mm_packus_epi16(first, second);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(colour, _mm_and_si128(px, alphaMask)));
            }
        }
    } else {
        const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
        __m128i pairBR[3], pairG[3], offset[3];
#pragma GCC unroll 3
        for (int o = 0; o < 3; ++o) {
            pairBR[o] = _mm_set1_epi32(t.pairBR[o]);
            pairG[o] = _mm_set1_epi32(t.pairG[o]);
            offset[o] = _mm_set1_epi32(t.offset[o]);
        }
        for (; x + 4 <= width; x += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            // The bytes themselves, in 16-bit halves: (B, R) and (G, A); A's coefficient is 0.
            const __m128i br = _mm_and_si128(px, lowBytes);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(px, 8), lowBytes);
            __m128i sum[3];  // R, G, B
#pragma GCC unroll 3
            for (int o = kGrey ? 2 : 0; o < 3; ++o) {
                sum[o] = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(br, pairBR[o]), _mm_madd_epi16(g, pairG[o])), offset[o]);
                sum[o] = _mm_sra_epi32(sum[o], shift);
            }
            if constexpr (kLast && kGrey) {
                alignas(16) std::uint16_t levels[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(levels), _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(sum[2], sum[2]), zero), top));
                finishFour(levels, 1, 0, 0, 0, x);
            } else if constexpr (kLast) {
                alignas(16) std::uint16_t levels[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(levels), _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(sum[2], sum[1]), zero), top));
                _mm_store_si128(reinterpret_cast<__m128i*>(levels + 8), _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(sum[0], sum[0]), zero), top));
                finishFour(levels, 1, 0, 4, 8, x);
            } else {
                // Planes B, R, G, A of four pixels as bytes, clamped by the packs,
                // then interleaved twice into B, G, R, A.
                const __m128i planes = _mm_packus_epi16(_mm_packs_epi32(sum[2], sum[0]), _mm_packs_epi32(sum[1], _mm_srli_epi32(px, 24)));
                const __m128i pairs = _mm_unpacklo_epi8(planes, _mm_srli_si128(planes, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8)));
            }
        }
    }
#endif
    for (; x < width; ++x) out[x] = mapPixel<kLast>(t, in[x]);
}

#if defined(ORLUNE_HAS_SSE2_KERNEL) && defined(__x86_64__)
#define ORLUNE_HAS_SSE2_64_KERNEL 1

// Whether every pixel of the row has alpha 255.
inline bool isOpaqueRow(const std::uint32_t* in, int width) {
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::uint32_t rest = 0xFF000000u;
    int x = 0;
    // Up to a 16-byte boundary one by one, so that the vector reads below are aligned.
    for (; x < width && (reinterpret_cast<std::uintptr_t>(in + x) & 15) != 0; ++x) rest &= in[x];
    __m128i all = alphaMask, more = alphaMask;
    const auto at = [in](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(in + i)); };
    for (; x + 32 <= width; x += 32) {
        all = _mm_and_si128(_mm_and_si128(_mm_and_si128(all, at(x)), _mm_and_si128(at(x + 4), at(x + 8))), at(x + 12));
        more = _mm_and_si128(_mm_and_si128(_mm_and_si128(more, at(x + 16)), _mm_and_si128(at(x + 20), at(x + 24))), at(x + 28));
    }
    all = _mm_and_si128(all, more);
    for (; x + 4 <= width; x += 4) all = _mm_and_si128(all, at(x));
    for (; x < width; ++x) rest &= in[x];
    return _mm_movemask_epi8(_mm_cmpeq_epi32(all, alphaMask)) == 0xFFFF && rest >= 0xFF000000u;
}
#endif

// A matrix then a last curve (not grey), for rows of opaque pixels, as
// cameras give, eight pixels at a time. The offset rides on alpha and the
// tables reach every level the matrix gives (see Tables::reach), so each
// level is two multiply-adds, an addition and a shift, with nothing to clamp.
// Each level then goes from its 32-bit lane to the table's address through
// an integer register, two at a time: one move and one shift per level.
// (Reading the levels back from memory, or some or all of them one at a time
// with pextrw, costs fewer instructions but is slower: the loads and the
// vector-to-integer moves are what limit the pace there; taking the high
// half with SSE4.1's pextrq measured no faster.) While a row runs, the next
// one is fetched, so that the check for opaque pixels finds it in the cache.
// The matrix's shift is an immediate, which keeps a register free for the
// rest (3 % faster). Other rows, and matrices whose levels do not fit, run the
// portable way.
#ifdef ORLUNE_HAS_SSE2_64_KERNEL
// Returns how many pixels of the row it took: a multiple of eight.
template <int kShift>
__attribute__((always_inline)) inline int runRowMatrixLastShift(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
    int x = 0;
    {
        const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
        __m128i pairBR[3], pairGA[3];
#pragma GCC unroll 3
        for (int o = 0; o < 3; ++o) {
            pairBR[o] = _mm_set1_epi32(t.pairBR[o]);
            pairGA[o] = _mm_set1_epi32(t.pairGA[o]);
        }
        const std::int32_t* const table[3] = {t.reach[0].data(), t.reach[2].data(), t.reach[3].data()};
        for (; x + 8 <= width; x += 8) {
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 4));
            // Where the next row is, in a frame of rows one after another; a
            // prefetch of any other address is harmless.
            _mm_prefetch(reinterpret_cast<const char*>(in + x + width), _MM_HINT_T0);
            // The bytes in 16-bit halves: (B, R), and (G, A) by one 16-bit shift.
            const __m128i br0 = _mm_and_si128(p0, lowBytes), ga0 = _mm_srli_epi16(p0, 8);
            const __m128i br1 = _mm_and_si128(p1, lowBytes), ga1 = _mm_srli_epi16(p1, 8);
            __m128i level[3][2];  // R, G, B of pixels 0–3 and 4–7
#pragma GCC unroll 3
            for (int o = 0; o < 3; ++o) {
                level[o][0] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(br0, pairBR[o]), _mm_madd_epi16(ga0, pairGA[o])), kShift);
                level[o][1] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(br1, pairBR[o]), _mm_madd_epi16(ga1, pairGA[o])), kShift);
            }
            std::uint64_t two[3] = {};
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                std::size_t index[3];
#pragma GCC unroll 3
                for (int o = 0; o < 3; ++o) {
                    if (i % 2 == 0) {
                        const __m128i four = level[o][i / 4];
                        two[o] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(i % 4 == 0 ? four : _mm_unpackhi_epi64(four, four)));
                    }
                    index[o] = static_cast<std::uint32_t>(two[o]);
                    two[o] >>= 32;
                }
                out[x + i] = static_cast<std::uint32_t>(table[0][index[0]] | table[1][index[1]] | table[2][index[2]]);
            }
        }
    }
    return x;
}
#endif

__attribute__((always_inline)) inline void runRowMatrixLast(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
    int x = 0;
#ifdef ORLUNE_HAS_SSE2_64_KERNEL
    // The tables reach every level only where the offset rides on alpha, which takes a shift of 9 or more.
    if (!t.reach[0].empty() && isOpaqueRow(in, width)) {
        switch (t.shift) {
        case 9: x = runRowMatrixLastShift<9>(t, in, out, width); break;
        case 10: x = runRowMatrixLastShift<10>(t, in, out, width); break;
        case 11: x = runRowMatrixLastShift<11>(t, in, out, width); break;
        case 12: x = runRowMatrixLastShift<12>(t, in, out, width); break;
        case 13: x = runRowMatrixLastShift<13>(t, in, out, width); break;
        case 14: x = runRowMatrixLastShift<14>(t, in, out, width); break;
        case 15: x = runRowMatrixLastShift<15>(t, in, out, width); break;
        case 16: x = runRowMatrixLastShift<16>(t, in, out, width); break;
        default: break;
        }
    }
#endif
    runRowPortable<false, true>(t, in + x, out + x, width - x);
}

}  // namespace Imaging::FixedPointRows
