/*
 * Blurs, denoises and adds glow to 8-bit pictures. The blur functions share blurClamped(), which
 * blurs directly for small sigmas and otherwise goes through blurReduction() and reducedBlur()
 * before scaling back up; bloom() builds its halo the same way. The per-pixel filters work on
 * bands of rows in parallel and write to scratch buffers, leaving the input's pixels alone.
 */
#include "imaging/blur_filters.h"

#include "imaging/parallel_rows.h"
#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Imaging {

int blurReduction(const cv::Mat& src, double sigma) {
    // Below this sigma a direct blur is cheap; above it, blurring a reduced copy
    // with a proportionally smaller sigma gives the same soft result.
    int factor = 1;
    while (sigma / (factor * 2) >= 1.2 && std::min(src.cols, src.rows) / (factor * 2) >= 8) factor *= 2;
    return factor;
}

cv::Mat reducedBlur(const cv::Mat& src, double sigma, int factor) {
    // Rounds up so that a partial block at the edge still gets a pixel: 1001 wide at factor 4
    // gives 251.
    const cv::Size reduced((src.cols + factor - 1) / factor, (src.rows + factor - 1) / factor);
    cv::Mat small = scratch(reduced, src.type());
    cv::resize(src, small, reduced, 0, 0, cv::INTER_AREA);
    // The area reduction already blurs by about factor / sqrt(12) source pixels.
    const double boxSigma = factor / std::sqrt(12.0);
    // Variances add, so the rest of the blur is the root of their difference, divided by the
    // factor to count in reduced pixels. Sigma 10 at factor 8: the box is about 2.31, √(100 −
    // 5.33) ≈ 9.73, and 9.73 / 8 ≈ 1.22. The lower bound keeps the result at 0.5 or more, so
    // GaussianBlur, which derives its kernel size from it, never gets zero.
    const double remaining = std::sqrt(std::max(sigma * sigma - boxSigma * boxSigma, 0.25 * factor * factor)) / factor;
    cv::Mat blurred = scratch(reduced, src.type());
    cv::GaussianBlur(small, blurred, cv::Size(0, 0), remaining, remaining, cv::BORDER_REPLICATE);
    return blurred;
}

namespace {

cv::Mat blurClamped(const cv::Mat& src, double sigma) {
    // Returns src itself, sharing its pixels, so a caller that writes to the result has to check
    // for that, as bloom() does.
    if (sigma <= 0.01) return src;
    const int factor = blurReduction(src, sigma);
    cv::Mat out = scratch(src.size(), src.type());
    if (factor == 1) {
        cv::GaussianBlur(src, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return out;
    }
    cv::resize(reducedBlur(src, sigma, factor), out, src.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

}  // namespace

Image gaussianBlurClamped(const Image& image, double sigma) {
    if (image.empty()) return image;
    return Image(blurClamped(image.render(), sigma));
}

cv::Mat gaussianBlurClamped(const cv::Mat& plane, double sigma) {
    if (plane.empty()) return plane;
    return blurClamped(plane, sigma);
}

Image medianFilter(const Image& image) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat out = scratch(src.size(), CV_8UC4);
    // All four channels are filtered, so alpha changes too, unlike in noiseReduction() and
    // bloom().
    cv::medianBlur(src, out, 3);
    return Image(out);
}

// Splits each colour value into a soft part and the detail around it, shrinks the detail by the
// threshold, then adds back what is left, amplified.
Image noiseReduction(const Image& image, float noiseLevel, float sharpness) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat smooth = scratch(src.size(), CV_8UC4);
    cv::GaussianBlur(src, smooth, cv::Size(3, 3), 0.85, 0.85, cv::BORDER_REPLICATE);
    const float threshold = noiseLevel * 255.f;
    const float gain = 1.f + sharpness;
    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            const uchar* soft = smooth.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols * 4; ++x) {
                // Every fourth byte is alpha and is copied unchanged.
                if ((x & 3) == 3) {
                    dst[x] = in[x];
                    continue;
                }
                const float detail = static_cast<float>(in[x]) - soft[x];
                // Subtracting the threshold, rather than just cutting below it, avoids a jump at
                // the limit. With noiseLevel 0.02 the threshold is 5.1: a value of 120 over a soft
                // 100 keeps 14.9, and at sharpness 0.4 becomes 100 + 14.9 · 1.4 ≈ 121. A value of
                // 104 falls back to 100.
                const float kept = detail > threshold ? detail - threshold : (detail < -threshold ? detail + threshold : 0.f);
                dst[x] = cv::saturate_cast<uchar>(soft[x] + kept * gain);
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

Image bloom(const Image& image, double radius, float intensity) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    const cv::Mat glow = blurClamped(src, radius);
    // Screen, 1 − (1 − a)(1 − w·b), in 8-bit integers: b' = w·b, then
    // a + (255 − a)·b' ÷ 255, each division rounded.
    const int weight = static_cast<int>(std::lround(std::clamp(0.5f * intensity, 0.f, 1.f) * 255.f));
    // For a tiny radius glow is src itself, and writing there would change the input. Otherwise it
    // is a scratch buffer that can be overwritten in place, since each halo value is read before
    // its position is stored.
    cv::Mat out = glow.data == src.data ? scratch(src.size(), CV_8UC4) : glow;
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        const auto divide255 = [](cv::v_uint16x8 x) {
            // round(x ÷ 255) for x ≤ 255²: (x + 128 + ((x + 128) >> 8)) >> 8.
            const cv::v_uint16x8 biased = x + cv::v_setall_u16(128);
            return (biased + (biased >> 8)) >> 8;
        };
        // The weight is at most 255, so a product is at most 255² = 65025 and fits in 16 bits; the
        // wrapping multiplications therefore never wrap.
        const cv::v_uint16x8 full = cv::v_setall_u16(255), w = cv::v_setall_u16(static_cast<ushort>(weight));
        // On a little-endian machine the top byte of each 32-bit lane is the pixel's fourth, its
        // alpha.
        const cv::v_uint32x4 alphaMask = cv::v_setall_u32(0xFF000000u);
        const auto screen = [&](cv::v_uint8x16 a, cv::v_uint8x16 b) {
            cv::v_uint16x8 a0, a1, b0, b1;
            cv::v_expand(a, a0, a1);
            cv::v_expand(b, b0, b1);
            // With a = 100, b = 200 and w = 128 (intensity 1): 200 · 128 ÷ 255 gives 100, 155 ·
            // 100 ÷ 255 gives 61, and the result is 161. The sum never passes 255, so packing to
            // bytes loses nothing.
            const cv::v_uint16x8 r0 = a0 + divide255(cv::v_mul_wrap(full - a0, divide255(cv::v_mul_wrap(b0, w))));
            const cv::v_uint16x8 r1 = a1 + divide255(cv::v_mul_wrap(full - a1, divide255(cv::v_mul_wrap(b1, w))));
            const cv::v_uint32x4 mixed = cv::v_reinterpret_as_u32(cv::v_pack(r0, r1));
            // Alpha is the input's.
            return cv::v_reinterpret_as_u8(cv::v_select(alphaMask, cv::v_reinterpret_as_u32(a), mixed));
        };
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            const uchar* halo = glow.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            const int count = src.cols * 4;
            int x = 0;
            // Takes four pixels at a time. A row 10 pixels wide has 40 bytes: 32 go through here
            // and the last 8 through the loop below.
            for (; x + 16 <= count; x += 16) cv::v_store(dst + x, screen(cv::v_load(in + x), cv::v_load(halo + x)));
            for (; x < count; ++x) {
                if ((x & 3) == 3) {
                    dst[x] = in[x];
                    continue;
                }
                // Adding 127 before dividing rounds to the nearest; as 255 is odd there are no
                // ties, so this matches divide255() and the row's end shows no seam.
                const int b = (halo[x] * weight + 127) / 255;
                dst[x] = static_cast<uchar>(in[x] + ((255 - in[x]) * b + 127) / 255);
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

}  // namespace Imaging
