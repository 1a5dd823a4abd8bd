#include "imaging/stylize_filters.h"

#include "imaging/color_filters.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace imaging {
namespace {

double rowGrain(int rows) { return std::max(1.0, rows / 32.0); }

// A fixed pseudo-random value in [0, 1) for a grid cell, so seeds stay put
// from frame to frame.
float cellJitter(int i, int j, unsigned salt) {
    unsigned h = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65536.f;
}

}  // namespace

namespace {

// dst = saturate(gain · sqrt(gx² + gy²)) over `count` values.
void gradientMagnitude(const short* gx, const short* gy, uchar* dst, int count, float gain) {
    const cv::v_float32x4 scale = cv::v_setall_f32(gain);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        cv::v_uint16x8 halves[2];
        for (int half = 0; half < 2; ++half) {
            cv::v_int32x4 ax0, ax1, ay0, ay1;
            cv::v_expand(cv::v_load(gx + x + 8 * half), ax0, ax1);
            cv::v_expand(cv::v_load(gy + x + 8 * half), ay0, ay1);
            const cv::v_float32x4 m0 = cv::v_sqrt(cv::v_cvt_f32(ax0 * ax0 + ay0 * ay0)) * scale;
            const cv::v_float32x4 m1 = cv::v_sqrt(cv::v_cvt_f32(ax1 * ax1 + ay1 * ay1)) * scale;
            halves[half] = cv::v_pack_u(cv::v_round(m0), cv::v_round(m1));
        }
        cv::v_store(dst + x, cv::v_pack(halves[0], halves[1]));
    }
    for (; x < count; ++x) {
        const float magnitude = std::sqrt(static_cast<float>(gx[x] * gx[x] + gy[x] * gy[x]));
        dst[x] = cv::saturate_cast<uchar>(gain * magnitude);
    }
}

// Sobel gradients of every channel of an 8-bit image, combined into magnitudes.
cv::Mat sobelMagnitude(const cv::Mat& src, float intensity) {
    cv::Mat out(src.size(), CV_8UC(src.channels()));
    // A unit step gives a Sobel response of 4.
    const float gain = intensity / 4.f;
    const int count = src.cols * src.channels();
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        // Each stripe filters its own rows plus one on either side.
        const int top = std::max(rows.start - 1, 0), bottom = std::min(rows.end + 1, src.rows);
        const cv::Mat band = src.rowRange(top, bottom);
        cv::Mat padded, dx, dy;
        cv::copyMakeBorder(band, padded, rows.start == 0 ? 1 : 0, rows.end == src.rows ? 1 : 0, 1, 1, cv::BORDER_REPLICATE);
        cv::Sobel(padded, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(padded, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        for (int y = rows.start; y < rows.end; ++y) {
            const int row = y - rows.start + 1;
            gradientMagnitude(dx.ptr<short>(row) + src.channels(), dy.ptr<short>(row) + src.channels(), out.ptr<uchar>(y), count, gain);
        }
    }, rowGrain(src.rows));
    return out;
}

}  // namespace

Image edges(const Image& image, float intensity) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat out = sobelMagnitude(src, intensity);
    // Alpha is the input's.
    const int fromTo[] = {3, 3};
    cv::mixChannels(&src, 1, &out, 1, fromTo, 1);
    return Image(out);
}

cv::Mat lumaPlane(const Image& image) {
    if (image.empty()) return {};
    cv::Mat plane;
    // Rec. 709 weights in memory order B, G, R, A.
    const cv::Matx14f weights(0.0722f, 0.7152f, 0.2126f, 0.f);
    cv::transform(image.render(), plane, weights);
    return plane;
}

cv::Mat edgesOfPlane(const cv::Mat& plane, float intensity) {
    if (plane.empty() || plane.type() != CV_8UC1) return plane;
    return sobelMagnitude(plane, intensity);
}

Image imageFromPlane(const cv::Mat& plane, const std::function<Image(const Image&)>& looks) {
    if (plane.empty() || plane.type() != CV_8UC1) return {};
    cv::Mat ramp(1, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v) ramp.at<cv::Vec4b>(0, v) = cv::Vec4b(v, v, v, 255);
    const cv::Mat table = looks(Image(ramp)).render();
    if (table.size() != ramp.size() || table.type() != CV_8UC4) return imageFromPlane(plane);
    cv::Mat bgra;
    cv::cvtColor(plane, bgra, cv::COLOR_GRAY2BGRA);
    cv::LUT(bgra, table, bgra);
    return Image(bgra);
}

Image imageFromPlane(const cv::Mat& plane) {
    if (plane.empty() || plane.type() != CV_8UC1) return {};
    cv::Mat bgra;
    cv::cvtColor(plane, bgra, cv::COLOR_GRAY2BGRA);
    return Image(bgra);
}

Image comicEffect(const Image& image) {
    if (image.empty()) return image;
    cv::Mat smooth;
    cv::medianBlur(image.render(), smooth, 3);
    const cv::Mat base = colorPosterize(colorControls(Image(smooth), 1.35f, 0.02f, 1.15f), 6).render();

    cv::Mat gray, dx, dy;
    cv::cvtColor(smooth, gray, cv::COLOR_BGRA2GRAY);
    cv::Sobel(gray, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(gray, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Mat out(base.size(), CV_8UC4);
    constexpr int kInkThreshold = 150;  // |gx| + |gy| of a clear outline
    cv::parallel_for_(cv::Range(0, base.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = base.ptr<uchar>(y);
            const short* gx = dx.ptr<short>(y);
            const short* gy = dy.ptr<short>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < base.cols; ++x) {
                const int strength = std::abs(gx[x]) + std::abs(gy[x]);
                // Ink ramps in over a short range so outlines are not jagged.
                const int keep = 255 - std::clamp((strength - kInkThreshold) * 4, 0, 255);
                for (int c = 0; c < 3; ++c) dst[4 * x + c] = static_cast<uchar>(in[4 * x + c] * keep / 255);
                dst[4 * x + 3] = in[4 * x + 3];
            }
        }
    }, rowGrain(base.rows));
    return Image(out);
}

Image crystallize(const Image& image, float radius, cv::Point2f center) {
    if (image.empty() || radius < 1.f) return image;
    const cv::Mat src = image.render();
    // Seeds: one per grid cell, jittered within it; the grid covers the image plus a ring.
    const int firstI = static_cast<int>(std::floor(-center.x / radius)) - 1;
    const int firstJ = static_cast<int>(std::floor(-center.y / radius)) - 1;
    const int columns = static_cast<int>(std::ceil(src.cols / radius)) + 3;
    const int gridRows = static_cast<int>(std::ceil(src.rows / radius)) + 3;
    std::vector<cv::Point2f> seeds(static_cast<std::size_t>(columns) * gridRows);
    std::vector<cv::Vec4b> colours(seeds.size());
    for (int j = 0; j < gridRows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int ci = firstI + i, cj = firstJ + j;
            const cv::Point2f seed(center.x + (ci + cellJitter(ci, cj, 1)) * radius, center.y + (cj + cellJitter(ci, cj, 2)) * radius);
            seeds[j * columns + i] = seed;
            const int sx = std::clamp(static_cast<int>(seed.x), 0, src.cols - 1);
            const int sy = std::clamp(static_cast<int>(seed.y), 0, src.rows - 1);
            colours[j * columns + i] = src.at<cv::Vec4b>(sy, sx);
        }
    }
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const float py = y + 0.5f;
            const int j = static_cast<int>(std::floor((py - center.y) / radius)) - firstJ;
            auto* dst = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < src.cols; ++x) {
                const float px = x + 0.5f;
                const int i = static_cast<int>(std::floor((px - center.x) / radius)) - firstI;
                float best = std::numeric_limits<float>::max();
                std::size_t nearest = 0;
                for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, gridRows - 1); ++nj) {
                    for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, columns - 1); ++ni) {
                        const std::size_t index = static_cast<std::size_t>(nj) * columns + ni;
                        const float ddx = seeds[index].x - px, ddy = seeds[index].y - py;
                        const float d = ddx * ddx + ddy * ddy;
                        if (d < best) {
                            best = d;
                            nearest = index;
                        }
                    }
                }
                dst[x] = colours[nearest];
            }
        }
    }, rowGrain(src.rows));
    return Image(out);
}

Image pixellate(const Image& image, float scale, cv::Point2f center) {
    if (image.empty() || scale < 1.f) return image;
    const cv::Mat src = image.render();
    const auto sampleOf = [scale](int position, float origin, int limit) {
        const float block = std::floor((position + 0.5f - origin) / scale);
        const int middle = static_cast<int>(std::floor(origin + (block + 0.5f) * scale));
        return std::clamp(middle, 0, limit - 1);
    };
    std::vector<int> sourceColumn(src.cols);
    for (int x = 0; x < src.cols; ++x) sourceColumn[x] = sampleOf(x, center.x, src.cols);
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* in = src.ptr<cv::Vec4b>(sampleOf(y, center.y, src.rows));
            auto* dst = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < src.cols; ++x) dst[x] = in[sourceColumn[x]];
        }
    }, rowGrain(src.rows));
    return Image(out);
}

Image cmykHalftone(const Image& image, const Halftone& halftone) {
    if (image.empty() || halftone.width < 1.f) return image;
    const cv::Mat src = image.render();
    // Inks are read from a lightly smoothed copy so a dot reflects its cell, not one pixel.
    cv::Mat smooth;
    cv::GaussianBlur(src, smooth, cv::Size(0, 0), halftone.width / 3.0, halftone.width / 3.0, cv::BORDER_REPLICATE);

    constexpr float kDegrees = std::numbers::pi_v<float> / 180.f;
    // Screen angles per ink, in the order cyan, magenta, yellow, black.
    const std::array<float, 4> angles{halftone.angle + 15 * kDegrees, halftone.angle + 75 * kDegrees, halftone.angle,
                                      halftone.angle + 45 * kDegrees};
    std::array<float, 4> cosines{}, sines{};
    for (int ink = 0; ink < 4; ++ink) {
        cosines[ink] = std::cos(angles[ink]);
        sines[ink] = std::sin(angles[ink]);
    }
    const float softness = std::max(1.f - halftone.sharpness, 0.02f) * 0.5f;
    const float width = halftone.width;
    const cv::Point2f center = halftone.center;

    const auto inksAt = [&](int x, int y) {
        const auto& px = smooth.at<cv::Vec4b>(std::clamp(y, 0, src.rows - 1), std::clamp(x, 0, src.cols - 1));
        const float c = 1.f - px[2] / 255.f, m = 1.f - px[1] / 255.f, ye = 1.f - px[0] / 255.f;
        const float k = halftone.grayComponentReplacement * std::min({c, m, ye});
        const float removal = halftone.underColorRemoval * k;
        return std::array<float, 4>{std::clamp(c - removal, 0.f, 1.f), std::clamp(m - removal, 0.f, 1.f),
                                    std::clamp(ye - removal, 0.f, 1.f), k};
    };

    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const float dy = y + 0.5f - center.y;
            auto* dst = out.ptr<cv::Vec4b>(y);
            const auto* in = src.ptr<cv::Vec4b>(y);
            for (int x = 0; x < src.cols; ++x) {
                const float dx = x + 0.5f - center.x;
                std::array<float, 4> coverage{};
                for (int ink = 0; ink < 4; ++ink) {
                    // Position in the rotated screen, in cells.
                    const float u = (cosines[ink] * dx + sines[ink] * dy) / width;
                    const float v = (-sines[ink] * dx + cosines[ink] * dy) / width;
                    const float cu = std::floor(u) + 0.5f, cv = std::floor(v) + 0.5f;
                    // The cell's middle back in the picture.
                    const int sx = static_cast<int>(center.x + (cosines[ink] * cu - sines[ink] * cv) * width);
                    const int sy = static_cast<int>(center.y + (sines[ink] * cu + cosines[ink] * cv) * width);
                    const float amount = inksAt(sx, sy)[ink];
                    const float dotRadius = std::sqrt(amount) * 0.7072f;
                    const float distance = std::hypot(u - cu, v - cv);
                    coverage[ink] = std::clamp((dotRadius - distance) / softness + 0.5f, 0.f, 1.f);
                }
                const float paper = 1.f - coverage[3];
                dst[x] = cv::Vec4b(static_cast<uchar>(255.f * (1.f - coverage[2]) * paper + 0.5f),
                                   static_cast<uchar>(255.f * (1.f - coverage[1]) * paper + 0.5f),
                                   static_cast<uchar>(255.f * (1.f - coverage[0]) * paper + 0.5f), in[x][3]);
            }
        }
    }, rowGrain(src.rows));
    return Image(out);
}

}  // namespace imaging
