#include "imaging/fixed_point_rows_sse2.h"

#ifdef ORLUNE_HAS_X86_KERNELS
#include <immintrin.h>

#include <cstring>

namespace Imaging::FixedPointRows {
namespace {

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
// between lookups and vectors; the portable kernel's rows (a first curve
// folded into per-input sum tables, the last curve read one entry at a time),
// in AVX's three-operand form, cost fewer instructions per pixel.
template <bool kFirst, bool kLast, bool kGrey>
ORLUNE_AVX2 void runRowLevels(const Tables& t, const std::uint32_t* in, std::uint32_t* out, int width) {
    if constexpr (!kFirst && kLast && !kGrey) {
        runRowMatrixLast(t, in, out, width);
    } else {
        runRowPortable<kFirst, kLast, kGrey>(t, in, out, width);
    }
}

template <bool kFirst, bool kLast>
RowRunner avx2For(const Tables& t) {
    if constexpr (kLast) {
        return t.greyLast ? runRowLevels<kFirst, kLast, true> : runRowLevels<kFirst, kLast, false>;
    } else if constexpr (kFirst) {
        return runRowLevels<kFirst, kLast, false>;
    } else {
        return runRow;
    }
}

#undef ORLUNE_AVX2

}  // namespace

RowRunner avx2Runner(const Tables& t) {
    if (t.hasFirst) return t.hasLast ? avx2For<true, true>(t) : avx2For<true, false>(t);
    return t.hasLast ? avx2For<false, true>(t) : avx2For<false, false>(t);
}

}  // namespace Imaging::FixedPointRows

#endif
