/*
 * Renders a set of picture looks, each taking an 8-bit BGRA picture and returning a new one of the
 * same size, with everything worked out afresh on every call. Pinch, twirl, fisheye and
 * kaleidoscope hand remapArea a function that tells, for an output pixel's offset from the centre,
 * which offset to read in the source. Soft ink and cartoon lay the outlines from inkLines over the
 * flat colours from flattenedBase. Comic, bloom, crystallize and halftone compute their pixels in
 * loops of their own, the last two on grids anchored at the picture's centre.
 */
#include "previous_looks.h"

#include "imaging/blur_filters.h"
#include "imaging/color_filters.h"
#include "imaging/compositing.h"
#include "imaging/stylize_filters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using Imaging::Image;

namespace PreviousLooks {
namespace {

// Measured in coordinates where pixel x covers x to x + 1, so a width of 4 has its centre at 2,
// between pixels 1 and 2. Callers add 0.5 to a pixel index before comparing it with this.
cv::Point2f centreOf(const cv::Mat& image) { return {image.cols / 2.f, image.rows / 2.f}; }
float shortSide(const cv::Mat& image) { return static_cast<float>(std::min(image.cols, image.rows)); }

// Source positions worked out per pixel in floating point on every call.
template <typename Mapping>
cv::Mat remapArea(const cv::Mat& src, cv::Rect area, cv::Point2f center, int border, Mapping f,
                  const cv::Scalar& borderValue = {}) {
    // Starts as a copy, so pixels outside the area keep their source colours.
    cv::Mat out = src.clone();
    // A disc's bounds can begin at negative coordinates or run past the edge, and taking out(area)
    // would then throw.
    area &= cv::Rect(0, 0, src.cols, src.rows);
    cv::Mat mapX(area.size(), CV_32FC1), mapY(area.size(), CV_32FC1);
    for (int row = 0; row < area.height; ++row) {
        const float dy = area.y + row + 0.5f - center.y;
        for (int col = 0; col < area.width; ++col) {
            const float dx = area.x + col + 0.5f - center.x;
            const cv::Point2f source = f(dx, dy);
            // remap counts pixel centres as whole numbers, so the 0.5 added above comes off again.
            // With the centre at 2, column 0 has dx = -1.5, and an unchanged offset gives 2 - 1.5
            // - 0.5 = 0, the same column.
            mapX.at<float>(row, col) = center.x + source.x - 0.5f;
            mapY.at<float>(row, col) = center.y + source.y - 0.5f;
        }
    }
    // A view into out that already has the size and type remap wants, so the result is written
    // straight into out. The source has to be the separate src, since remap cannot work in place.
    cv::Mat target = out(area);
    cv::remap(src, target, mapX, mapY, cv::INTER_LINEAR, border, borderValue);
    return out;
}

cv::Rect discBounds(cv::Point2f center, float radius) {
    const int left = static_cast<int>(std::floor(center.x - radius)), top = static_cast<int>(std::floor(center.y - radius));
    // Rounding left and top down can shift the square by almost a pixel, and the extra 2 makes up
    // for it. Centre 5.5 and radius 3.2 give left 2 and size 9, which covers the disc's right edge
    // at 8.7.
    const int size = static_cast<int>(std::ceil(2 * radius)) + 2;
    return {left, top, size, size};
}

Image flattenedBase(const Image& image, double blurRadius, float levels, float saturation, float contrast) {
    Image base = Imaging::gaussianBlurClamped(image, blurRadius);
    base = Imaging::highlightShadowAdjust(base, 0.75f, 0.85f);
    base = Imaging::colorControls(base, 1.f, 0.06f, 0.88f);
    base = Imaging::colorControls(base, saturation, 0.f, contrast);
    // Posterizing comes last because any blur or tone change after it would soften or shift the
    // flat steps.
    return Imaging::colorPosterize(base, levels);
}

// Outlines found on the full-size blurred luma.
cv::Mat inkLines(const Image& base, const Image& source, double strength, double radius) {
    const cv::Mat grey = Imaging::gaussianBlurClamped(Imaging::lumaPlane(source), radius).clone();
    const cv::Mat lines = Imaging::mapPlane(Imaging::edgesOfPlane(grey, 2.2f), [strength](const Image& edges) {
        // The inversion makes edges dark on a white ground, so the multiplication at the end
        // darkens the outlines and leaves flat areas as they are.
        Image inked = Imaging::colorInvert(Imaging::gammaAdjust(edges, 2.6f));
        // Below full strength the lines are lifted from black: 0.72 adds 0.14, so the darkest line
        // is about 36 of 255, while white stays clamped at white.
        if (strength < 1.0) inked = Imaging::colorControls(inked, 1.f, static_cast<float>((1.0 - strength) * 0.5), 1.f);
        return inked;
    }).clone();
    return Imaging::multiplyByPlane(lines, base).render().clone();
}

}  // namespace

cv::Mat comic(const cv::Mat& bgra) {
    cv::Mat smooth;
    cv::medianBlur(bgra, smooth, 3);
    const cv::Mat base = Imaging::colorPosterize(Imaging::colorControls(Image(smooth), 1.35f, 0.02f, 1.15f), 6).render().clone();
    cv::Mat gray, dx, dy;
    // Edges are measured on the smoothed picture and not on the posterized base, whose colour
    // steps would otherwise be outlined too.
    cv::cvtColor(smooth, gray, cv::COLOR_BGRA2GRAY);
    // Gradients are signed and reach 4 * 255 = 1020 either way, so they need 16 bits.
    cv::Sobel(gray, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(gray, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Mat out(base.size(), CV_8UC4);
    for (int y = 0; y < base.rows; ++y) {
        for (int x = 0; x < base.cols; ++x) {
            const int strength = std::abs(dx.at<short>(y, x)) + std::abs(dy.at<short>(y, x));
            // Up to a strength of 150 the colour is kept in full, then it fades by 4 per unit: 180
            // keeps 135 of 255, and from 214 on the pixel is black.
            const int keep = 255 - std::clamp((strength - 150) * 4, 0, 255);
            const cv::Vec4b in = base.at<cv::Vec4b>(y, x);
            cv::Vec4b& px = out.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) px[c] = static_cast<uchar>(in[c] * keep / 255);
            px[3] = in[3];
        }
    }
    return out;
}

// The lines come from the unprocessed picture, not from the flattened base. Compared with cartoon
// this look has more colour levels, 10 against 7, and fainter, finer lines.
cv::Mat softInk(const cv::Mat& bgra) { return inkLines(flattenedBase(Image(bgra), 3, 10, 1.45f, 1.05f), Image(bgra), 0.72, 2.4); }
cv::Mat cartoon(const cv::Mat& bgra) { return inkLines(flattenedBase(Image(bgra), 4, 7, 1.6f, 1.08f), Image(bgra), 0.9, 3.2); }

cv::Mat watercolour(const cv::Mat& bgra) {
    cv::Mat median;
    // The median removes single specks first; the blur alone would spread them into spots.
    cv::medianBlur(bgra, median, 3);
    const Image blurred = Imaging::gaussianBlurClamped(Image(median), 2.5);
    return Imaging::colorControls(blurred, 1.3f, 0.06f, 0.94f).render().clone();
}

cv::Mat bloom(const cv::Mat& bgra) {
    const cv::Mat glow = Imaging::gaussianBlurClamped(Image(bgra), 18).render().clone();
    const float weight = std::clamp(0.5f * 1.1f, 0.f, 1.f);
    cv::Mat out(bgra.size(), CV_8UC4);
    const int count = bgra.cols * 4;
    for (int y = 0; y < bgra.rows; ++y) {
        const uchar* in = bgra.ptr<uchar>(y);
        const uchar* halo = glow.ptr<uchar>(y);
        uchar* dst = out.ptr<uchar>(y);
        for (int x = 0; x < count; ++x) {
            // x counts bytes, not pixels, so every fourth one is alpha and is copied unchanged.
            if ((x & 3) == 3) {
                dst[x] = in[x];
                continue;
            }
            const float a = in[x] / 255.f, b = halo[x] / 255.f * weight;
            // A screen blend, which never darkens and cannot pass white. For a picture value of
            // 100 and a halo of 200, a is 0.392 and b is 0.431, which gives 1 - 0.608 * 0.569 =
            // 0.654, stored as 167.
            dst[x] = static_cast<uchar>((1.f - (1.f - a) * (1.f - b)) * 255.f + 0.5f);
        }
    }
    return out;
}

cv::Mat pinch(const cv::Mat& bgra) {
    const float radius = 0.5f * shortSide(bgra), strength = 0.25f;
    return remapArea(bgra, discBounds(centreOf(bgra), radius), centreOf(bgra), cv::BORDER_REPLICATE, [=](float dx, float dy) {
        const float distance = std::sqrt(dx * dx + dy * dy);
        // At distance 0 the negative power below would be infinite, and infinity times 0 is not a
        // number.
        if (distance >= radius || distance <= 0) return cv::Point2f(dx, dy);
        // Halfway out the factor is 0.5 to the power -0.25, about 1.19, so the pixel reads from
        // farther out and the middle shrinks. At the rim the factor is 1, which joins the
        // untouched surroundings without a seam.
        const float factor = std::pow(distance / radius, -strength);
        return cv::Point2f(dx * factor, dy * factor);
    });
}

cv::Mat twirl(const cv::Mat& bgra) {
    const float radius = 0.5f * shortSide(bgra), angle = 2.5f;
    return remapArea(bgra, discBounds(centreOf(bgra), radius), centreOf(bgra), cv::BORDER_REPLICATE, [=](float dx, float dy) {
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance >= radius) return cv::Point2f(dx, dy);
        const float falloff = (radius - distance) / radius;
        // The square brings both the angle and its rate of change to zero at the rim, so no edge
        // shows there. Halfway out the turn is a quarter of 2.5 radians.
        const float theta = -angle * falloff * falloff;
        const float c = std::cos(theta), s = std::sin(theta);
        return cv::Point2f(c * dx - s * dy, s * dx + c * dy);
    });
}

cv::Mat fisheye(const cv::Mat& bgra) {
    const float radius = 0.12f * shortSide(bgra);
    return remapArea(bgra, cv::Rect(0, 0, bgra.cols, bgra.rows), centreOf(bgra), cv::BORDER_CONSTANT, [=](float dx, float dy) {
        const float squared = dx * dx + dy * dy;
        // Points inside the hole are sent far outside the picture, where the constant border fills
        // them with opaque black. This also keeps a squared distance of 0 out of the division
        // below.
        if (squared <= radius * radius) return cv::Point2f(-1e6f, -1e6f);
        // At the hole's rim the factor is 0, so the picture's centre appears there. At twice the
        // radius it is 0.866, and farther out it approaches 1.
        const float factor = std::sqrt((squared - radius * radius) / squared);
        return cv::Point2f(dx * factor, dy * factor);
    }, cv::Scalar(0, 0, 0, 255));
}

cv::Mat kaleidoscope(const cv::Mat& bgra) {
    constexpr int kCount = 12;
    const float wedge = 2.f * std::numbers::pi_v<float> / kCount;
    std::vector<cv::Matx22f> sectors(kCount + 1);
    for (int k = 0; k <= kCount; ++k) {
        // Even sectors are turned back onto the first wedge, odd ones mirrored into it, so
        // neighbours meet at equal angles. With 30-degree wedges, 70 degrees becomes 70 - 60 = 10,
        // and 40 degrees becomes 60 - 40 = 20.
        const float phi = k % 2 == 0 ? -k * wedge : (k + 1) * wedge;
        const float c = std::cos(phi), s = std::sin(phi);
        sectors[k] = k % 2 == 0 ? cv::Matx22f(c, -s, s, c) : cv::Matx22f(c, s, s, -c);
    }
    return remapArea(bgra, cv::Rect(0, 0, bgra.cols, bgra.rows), centreOf(bgra), cv::BORDER_REFLECT_101, [&](float dx, float dy) {
        // Image rows grow downwards, so y is negated to make angles run anticlockwise, and the
        // result is negated back on return.
        const float up = -dy;
        float theta = std::atan2(up, dx);
        if (theta < 0) theta += 2.f * std::numbers::pi_v<float>;
        // Rounding can make theta / wedge come out as exactly 12. The thirteenth matrix covers
        // that case: a full turn back, the same as sector 0.
        const cv::Matx22f& m = sectors[std::min(static_cast<int>(theta / wedge), kCount)];
        return cv::Point2f(m(0, 0) * dx + m(0, 1) * up, -(m(1, 0) * dx + m(1, 1) * up));
    });
}

namespace {

// Gives the same number from 0 up to but not including 1 for the same cell and salt. Negative cell
// indices convert to unsigned by wrapping, which is well defined, and different salts give a cell
// independent x and y shifts.
float cellJitter(int i, int j, unsigned salt) {
    unsigned h = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65536.f;
}

}  // namespace

// Every pixel takes the colour of the nearest of the seeds in the nine grid
// cells around it, searched anew on every call.
cv::Mat crystallize(const cv::Mat& bgra) {
    const float radius = 12.f;
    const cv::Point2f center = centreOf(bgra);
    const auto seedOf = [&](int ci, int cj) {
        // As the jitter stays below 1, each seed lies within its own cell, which is why the search
        // below can start from the pixel's cell and its neighbours.
        return cv::Point2f(center.x + (ci + cellJitter(ci, cj, 1)) * radius, center.y + (cj + cellJitter(ci, cj, 2)) * radius);
    };
    cv::Mat out(bgra.size(), CV_8UC4);
    for (int y = 0; y < bgra.rows; ++y) {
        for (int x = 0; x < bgra.cols; ++x) {
            const cv::Point2f p(x + 0.5f, y + 0.5f);
            // floor, because a plain cast rounds towards zero and would merge the cells on either
            // side of the centre into one.
            const int i = static_cast<int>(std::floor((p.x - center.x) / radius));
            const int j = static_cast<int>(std::floor((p.y - center.y) / radius));
            float best = 1e30f;
            cv::Point2f nearest;
            for (int nj = j - 1; nj <= j + 1; ++nj) {
                for (int ni = i - 1; ni <= i + 1; ++ni) {
                    const cv::Point2f seed = seedOf(ni, nj);
                    const float d = (seed.x - p.x) * (seed.x - p.x) + (seed.y - p.y) * (seed.y - p.y);
                    if (d < best) {
                        best = d;
                        nearest = seed;
                    }
                }
            }
            // Seeds of cells along the border can lie outside the picture; they take the colour of
            // the nearest edge pixel.
            const int sx = std::clamp(static_cast<int>(nearest.x), 0, bgra.cols - 1);
            const int sy = std::clamp(static_cast<int>(nearest.y), 0, bgra.rows - 1);
            out.at<cv::Vec4b>(y, x) = bgra.at<cv::Vec4b>(sy, sx);
        }
    }
    return out;
}

// Four rotated screens of dots, each pixel's coverage worked out from its
// cell's ink one pixel at a time in floating point.
cv::Mat halftone(const cv::Mat& bgra) {
    const float width = 6.f, sharpnessSetting = 0.7f, gcr = 1.f, ucr = 0.5f;
    const cv::Point2f center = centreOf(bgra);
    const int reduction = 3;
    cv::Mat smooth;
    // The size is rounded up, so 100 columns become 34 and the last incomplete block still has a
    // pixel.
    cv::resize(bgra, smooth, cv::Size((bgra.cols + reduction - 1) / reduction, (bgra.rows + reduction - 1) / reduction), 0, 0, cv::INTER_AREA);
    constexpr float kDegrees = std::numbers::pi_v<float> / 180.f;
    const float angles[4] = {15 * kDegrees, 75 * kDegrees, 0.f, 45 * kDegrees};
    // The lower limit of 0.02 avoids a division by zero at a setting of 1. With 0.7 the result is
    // 1 / 0.15, about 6.7.
    const float sharpness = 1.f / (std::max(1.f - sharpnessSetting, 0.02f) * 0.5f);
    const auto inkAt = [&](int ink, int x, int y) {
        // Cell centres near the border can fall outside the picture, so the reduced coordinates
        // are clamped.
        const cv::Vec4b px = smooth.at<cv::Vec4b>(std::clamp(y / reduction, 0, smooth.rows - 1), std::clamp(x / reduction, 0, smooth.cols - 1));
        const float c = 1.f - px[2] / 255.f, m = 1.f - px[1] / 255.f, ye = 1.f - px[0] / 255.f;
        // Ink 3 takes the share common to the other three, and half of it is then removed from
        // each. Red 200, green 100 and blue 50 give 0.216, 0.608 and 0.804, so k is 0.216 and the
        // colours drop to 0.108, 0.5 and 0.696.
        const float k = gcr * std::min({c, m, ye});
        if (ink == 3) return k;
        const float colour = ink == 0 ? c : (ink == 1 ? m : ye);
        return std::clamp(colour - ucr * k, 0.f, 1.f);
    };
    cv::Mat out(bgra.size(), CV_8UC4);
    for (int y = 0; y < bgra.rows; ++y) {
        for (int x = 0; x < bgra.cols; ++x) {
            float coverage[4];
            for (int ink = 0; ink < 4; ++ink) {
                const float cosine = std::cos(angles[ink]), sine = std::sin(angles[ink]);
                const float dx = x + 0.5f - center.x, dy = y + 0.5f - center.y;
                const float u = (cosine * dx + sine * dy) / width, v = (-sine * dx + cosine * dy) / width;
                const float cu = std::floor(u) + 0.5f, cv = std::floor(v) + 0.5f;
                // Turns the cell's centre back into picture coordinates, so that all pixels of a
                // cell read the same ink value and together form one dot.
                const int sx = static_cast<int>(center.x + (cosine * cu - sine * cv) * width);
                const int sy = static_cast<int>(center.y + (sine * cu + cosine * cv) * width);
                // The square root makes the dot's area, not its radius, follow the ink. 0.7072 is
                // just over half the diagonal of a unit cell, so full ink reaches the corners.
                const float radius = std::sqrt(inkAt(ink, sx, sy)) * 0.7072f;
                const float fu = u - cu, fv = v - cv;
                // Close to the rim this approximates the distance inside the dot, scaled by the
                // sharpness, with 0.5 on the rim itself. The edge fades over about 0.15 of a cell,
                // a little under one pixel.
                const float rim = (radius * radius - (fu * fu + fv * fv)) * sharpness / (2.f * std::max(radius, 0.05f)) + 0.5f;
                coverage[ink] = std::clamp(rim, 0.f, 1.f);
            }
            const float paper = (1.f - coverage[3]) * 255.f;
            const auto channel = [&](int ink) { return cv::saturate_cast<uchar>((1.f - coverage[ink]) * paper); };
            // Ink 2 was derived from the blue byte and ink 0 from the red one, so they darken
            // bytes 0 and 2 in that order.
            out.at<cv::Vec4b>(y, x) = cv::Vec4b(channel(2), channel(1), channel(0), bgra.at<cv::Vec4b>(y, x)[3]);
        }
    }
    return out;
}

}  // namespace PreviousLooks
