#include "imaging/fixed_point_kernel.h"

#include "imaging/recent_results.h"

#include <opencv2/core.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLUNE_HAS_AVX2_KERNEL 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define ORLUNE_HAS_SSE2_KERNEL 1
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Imaging {
namespace {

using Tables = FixedPointKernel::Tables;

// One row of `width` pixels from `in` to `out`.
using RowRunner = void (*)(const Tables&, const std::uint32_t* in, std::uint32_t* out, int width);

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

#ifdef ORLUNE_HAS_AVX2_KERNEL
#define ORLUNE_AVX2 __attribute__((target("avx2")))

struct Constants {
    __m256i lowBytes, alphaMask, zero, top;
    __m128i shift;
    __m256i pairBR[3], pairG[3], offset[3];
};

ORLUNE_AVX2 Constants constantsOf(const Tables& t) {
    Constants k;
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

// Eight BGRA pixels through the matrix alone; alpha passes through.
ORLUNE_AVX2 inline void mapPixels(const Constants& k, const std::uint32_t* in, std::uint32_t* out) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // The bytes themselves, in 16-bit halves: (B, R) and (G, A); A's coefficient is 0.
    const __m256i pairBR = _mm256_and_si256(px, k.lowBytes);
    const __m256i pairG = _mm256_and_si256(_mm256_srli_epi32(px, 8), k.lowBytes);
    __m256i level[3];
    for (int o = 0; o < 3; ++o) {
        __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairBR, k.pairBR[o]), _mm256_madd_epi16(pairG, k.pairG[o]));
        sum = _mm256_sra_epi32(_mm256_add_epi32(sum, k.offset[o]), k.shift);
        level[o] = _mm256_min_epi32(_mm256_max_epi32(sum, k.zero), k.top);
    }
    const __m256i colour = _mm256_or_si256(_mm256_or_si256(level[2], _mm256_slli_epi32(level[1], 8)), _mm256_slli_epi32(level[0], 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(colour, _mm256_and_si256(px, k.alphaMask)));
}

ORLUNE_AVX2 void runRow(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
    const Constants k = constantsOf(t);
    int x = 0;
    for (; x + 8 <= width; x += 8) mapPixels(k, in + x, out + x);
    if (x < width) {
        // The last few pixels go through the same arithmetic, padded to eight.
        std::uint32_t rest[8] = {};
        const std::size_t bytes = static_cast<std::size_t>(width - x) * sizeof(std::uint32_t);
        std::memcpy(rest, in + x, bytes);
        mapPixels(k, rest, rest);
        std::memcpy(out + x, rest, bytes);
    }
}

// With a curve, eight pixels at a time spend their time moving values
// between lookups and vectors; the portable kernel's way (first curve folded
// into per-input sum tables, levels read back from memory), in AVX's
// three-operand form, costs fewer instructions per pixel.
template <bool kFirst, bool kLast, bool kGrey>
ORLUNE_AVX2 void runRowLevels(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
    if constexpr (!kFirst && kLast && !kGrey) {
        runRowMatrixLast(t, in, out, width);
    } else {
        runRowPortable<kFirst, kLast, kGrey>(t, in, out, width);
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

ORLUNE_VBMI void runByteCurvesVbmi(const FixedPointKernel::ByteCurves& curves, const std::uint32_t* in, std::uint32_t* out, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16) _mm512_storeu_si512(out + x, curvedBytes(curves, _mm512_loadu_si512(in + x)));
    if (x < width) {
        const __mmask16 rest = static_cast<__mmask16>((1u << (width - x)) - 1);
        _mm512_mask_storeu_epi32(out + x, rest, curvedBytes(curves, _mm512_maskz_loadu_epi32(rest, in + x)));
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
RowRunner rowRunner(Variant variant, bool steps, bool grey) {
#ifdef ORLUNE_HAS_AVX2_KERNEL
    if (variant == Variant::avx512vbmi) return steps ? runRowVbmi<kFirst, kLast, true> : runRowVbmi<kFirst, kLast, false>;
    if (variant == Variant::avx2) {
        if constexpr (kLast) return grey ? runRowLevels<kFirst, kLast, true> : runRowLevels<kFirst, kLast, false>;
        if constexpr (kFirst) return runRowLevels<kFirst, kLast, false>;
        return runRow;
    }
#endif
    (void)variant;
    (void)steps;
    if constexpr (kLast) {
        if (grey) return runRowPortable<kFirst, kLast, true>;
        if constexpr (!kFirst) return runRowMatrixLast;
    }
    (void)grey;
    return runRowPortable<kFirst, kLast>;
}

// `row(in, out, width)` over every row of src into dst, in bands across the threads.
template <class Row>
void runBands(const cv::Mat& src, cv::Mat& dst, const Row& row) {
    const int width = src.cols;
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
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
#ifdef ORLUNE_HAS_AVX2_KERNEL
    if (variant() == Variant::avx512vbmi) {
        runBands(src, dst, [&](const std::uint32_t* in, std::uint32_t* out, int width) { runByteCurvesVbmi(curves, in, out, width); });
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
    const Variant chosen = variant();
    const bool steps = t.finishInSteps;
    const bool grey = t.greyLast;
    const RowRunner runner = t.hasFirst ? (t.hasLast ? rowRunner<true, true>(chosen, steps, grey) : rowRunner<true, false>(chosen, steps, grey))
                                        : (t.hasLast ? rowRunner<false, true>(chosen, steps, grey) : rowRunner<false, false>(chosen, steps, grey));
    runBands(src, dst, [&](const std::uint32_t* in, std::uint32_t* out, int width) { runner(t, in, out, width); });
}

}  // namespace Imaging
