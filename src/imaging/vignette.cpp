#include "imaging/vignette.h"

#include "imaging/parallel_rows.h"
#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Imaging {

Image vignette(const Image& image, float intensity, float radius) {
    if (image.empty() || !(intensity > 0) || !(radius > 0)) return image;
    const cv::Mat src = image.render();

    const double centreX = src.cols / 2.0, centreY = src.rows / 2.0;
    const double reach = std::hypot(centreX, centreY) * radius;  // where the darkening would be whole
    // The squared distance in units of the reach, per column; rows add theirs.
    std::vector<float> dx2(static_cast<size_t>(src.cols));
    for (int x = 0; x < src.cols; ++x) {
        const double dx = (x + 0.5 - centreX) / reach;
        dx2[static_cast<size_t>(x)] = float(dx * dx);
    }
    // The factor in 1/65536ths over the squared distance 0 … 1, so a pixel
    // costs a look-up rather than a square root: the curve is smooth, and
    // steps of 1/16384 in the squared distance move it by less than 1/5000.
    constexpr int kSteps = 16384;
    const double strength = std::min(double(intensity), 1.0);
    std::vector<int> factors(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        const double t = std::sqrt(double(i) / kSteps);
        factors[static_cast<size_t>(i)] = int(std::lround((1.0 - strength * t * t * (3.0 - 2.0 * t)) * 65536.0));
    }

    cv::Mat out = scratch(src.size(), CV_8UC4);  // the thread's pool spares the page faults
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const double dy = (y + 0.5 - centreY) / reach;
            const float dy2 = float(dy * dy);
            const uchar* in = src.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols; ++x) {
                const float u = std::min(dx2[static_cast<size_t>(x)] + dy2, 1.f);
                const int factor = factors[static_cast<size_t>(u * kSteps + 0.5f)];
                const uchar* p = in + 4 * x;
                uchar* q = dst + 4 * x;
                q[0] = static_cast<uchar>((p[0] * factor + 32768) >> 16);
                q[1] = static_cast<uchar>((p[1] * factor + 32768) >> 16);
                q[2] = static_cast<uchar>((p[2] * factor + 32768) >> 16);
                q[3] = p[3];
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

}  // namespace Imaging
