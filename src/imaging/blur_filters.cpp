#include "imaging/blur_filters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Imaging {
namespace {

cv::Mat blurClamped(const cv::Mat& src, double sigma) {
    if (sigma <= 0.01) return src;
    // Below this sigma a direct blur is cheap; above it, blurring a reduced copy
    // with a proportionally smaller sigma gives the same soft result.
    int factor = 1;
    while (sigma / (factor * 2) >= 1.2 && std::min(src.cols, src.rows) / (factor * 2) >= 8) factor *= 2;
    cv::Mat out;
    if (factor == 1) {
        cv::GaussianBlur(src, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return out;
    }
    cv::Mat small;
    cv::resize(src, small, cv::Size((src.cols + factor - 1) / factor, (src.rows + factor - 1) / factor), 0, 0,
               cv::INTER_AREA);
    // The area reduction already blurs by about factor / sqrt(12) source pixels.
    const double boxSigma = factor / std::sqrt(12.0);
    const double remaining = std::sqrt(std::max(sigma * sigma - boxSigma * boxSigma, 0.25 * factor * factor)) / factor;
    cv::GaussianBlur(small, small, cv::Size(0, 0), remaining, remaining, cv::BORDER_REPLICATE);
    cv::resize(small, out, src.size(), 0, 0, cv::INTER_LINEAR);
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
    cv::Mat out;
    cv::medianBlur(image.render(), out, 3);
    return Image(out);
}

Image noiseReduction(const Image& image, float noiseLevel, float sharpness) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat smooth;
    cv::GaussianBlur(src, smooth, cv::Size(3, 3), 0.85, 0.85, cv::BORDER_REPLICATE);
    const float threshold = noiseLevel * 255.f;
    const float gain = 1.f + sharpness;
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            const uchar* soft = smooth.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols * 4; ++x) {
                if ((x & 3) == 3) {
                    dst[x] = in[x];
                    continue;
                }
                const float detail = static_cast<float>(in[x]) - soft[x];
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
    const float weight = std::clamp(0.5f * intensity, 0.f, 1.f);
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            const uchar* halo = glow.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols * 4; ++x) {
                if ((x & 3) == 3) {
                    dst[x] = in[x];
                    continue;
                }
                // Screen: 1 − (1 − a)(1 − w·b).
                const float a = in[x] * (1.f / 255.f), b = halo[x] * (1.f / 255.f) * weight;
                dst[x] = static_cast<uchar>((1.f - (1.f - a) * (1.f - b)) * 255.f + 0.5f);
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

}  // namespace Imaging
