/*
 * Multiplies a picture by a grey plane or by computed stripes, or mixes two pictures through a
 * mask. Each function renders its inputs to 8-bit BGRA pixels first, which runs any queued colour
 * stages, then works row by row in parallel bands and wraps the result in a new Image. No state is
 * kept between calls, and each band writes just its own rows.
 */
#include "imaging/compositing.h"

#include "imaging/parallel_rows.h"
#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Imaging {

Image multiplyByPlane(const cv::Mat& plane, const Image& background) {
    // A plane of another size or type leaves the background unmultiplied; no error is raised.
    if (plane.size() != background.size() || plane.type() != CV_8UC1) return background;
    const cv::Mat b = background.render();
    // Queued colour stages were just rendered into a buffer nobody else holds: multiply in place.
    cv::Mat out = background.hasPendingStages() ? b : scratch(b.size(), CV_8UC4);
    // Working in place is possible because each output byte depends only on the byte at the same
    // position.
    Imaging::parallelRows(cv::Range(0, b.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* grey = plane.ptr<uchar>(y);
            const uchar* pb = b.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < b.cols; ++x) {
                const int g = grey[x];
                // Adding 127 before dividing rounds to nearest: 200 under grey 128 gives 25727 /
                // 255 = 100, and grey 255 keeps the value exactly.
                for (int c = 0; c < 3; ++c) dst[4 * x + c] = static_cast<uchar>((pb[4 * x + c] * g + 127) / 255);
                dst[4 * x + 3] = pb[4 * x + 3];
            }
        }
    }, std::max(1.0, b.rows / 32.0));
    return Image(out);
}

Image blendWithMask(const Image& input, const Image& background, const cv::Mat& mask) {
    // On a mismatch the result is `input` alone, as if the mask were white.
    if (input.size() != background.size() || mask.size() != input.size() || mask.type() != CV_8UC1) return input;
    const cv::Mat a = input.render();
    const cv::Mat b = background.render();
    cv::Mat out = scratch(a.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, a.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* pa = a.ptr<uchar>(y);
            const uchar* pb = b.ptr<uchar>(y);
            const uchar* pm = mask.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < a.cols; ++x) {
                const int m = pm[x];
                // Alpha is mixed like the colours, unlike in the multiplies.
                for (int c = 0; c < 4; ++c) {
                    dst[4 * x + c] = static_cast<uchar>((pa[4 * x + c] * m + pb[4 * x + c] * (255 - m) + 127) / 255);
                }
            }
        }
    }, std::max(1.0, a.rows / 32.0));
    return Image(out);
}

Image multiplyStripes(const Image& image, const Stripes& stripes) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    const float width = std::max(stripes.width, 1e-3f);
    // Each column's share of colour 1, with edges softened as sharpness drops.
    const float soft = std::max(1.f - stripes.sharpness, 1e-4f) * 0.5f;
    std::vector<cv::Vec3f> scale(src.cols);
    for (int x = 0; x < src.cols; ++x) {
        // Phase runs from 0 to 2 per pair of stripes, below 1 being colour 0. The second fmod
        // brings negatives into range: with the default stripes, column 0 gives -1.87, then 0.13.
        const float phase = std::fmod(std::fmod((x + 0.5f - stripes.center.x) / width, 2.f) + 2.f, 2.f);
        const float distanceToEdge = std::min({phase, std::abs(1.f - phase), 2.f - phase});
        const float inSecond = phase >= 1.f ? 1.f : 0.f;
        // At a boundary this is 0.5 from either side, so the share has no jump there.
        const float edge = std::clamp(0.5f + distanceToEdge / soft * 0.5f, 0.f, 1.f);
        const float share = inSecond * edge + (1.f - inSecond) * (1.f - edge);
        // The stripes don't vary by row, so one factor per column and channel serves the whole
        // image. Alpha 0 gives factor 1, leaving the pixel as it was.
        const cv::Vec4f top = stripes.color0 * (1.f - share) + stripes.color1 * share;
        // Premultiplied multiply of an opaque background: top·bg + bg·(1 − top alpha).
        for (int c = 0; c < 3; ++c) scale[x][c] = top[c] * top[3] + (1.f - top[3]);
    }
    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols; ++x) {
                // Colour order in memory is B, G, R; the stripe colour is R, G, B.
                dst[4 * x] = static_cast<uchar>(in[4 * x] * scale[x][2] + 0.5f);
                dst[4 * x + 1] = static_cast<uchar>(in[4 * x + 1] * scale[x][1] + 0.5f);
                dst[4 * x + 2] = static_cast<uchar>(in[4 * x + 2] * scale[x][0] + 0.5f);
                dst[4 * x + 3] = in[4 * x + 3];
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

}  // namespace Imaging
