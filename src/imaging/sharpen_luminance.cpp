#include "imaging/sharpen_luminance.h"

#include "imaging/parallel_rows.h"
#include "imaging/scratch_pool.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Imaging {

Image sharpenLuminance(const Image& image, float sharpness, double radius) {
    if (image.empty() || !(sharpness > 0) || !(radius > 0)) return image;
    const cv::Mat src = image.render();

    // Rec. 709 luma of the encoded values, one byte a pixel (B, G, R, A order).
    // Working memory from the thread's pool: a fresh 12 MP buffer costs a page
    // fault for every 4 KiB, more than the sharpening itself.
    cv::Mat luma = scratch(src.size(), CV_8U);
    cv::transform(src, luma, cv::Matx14f(0.0722f, 0.7152f, 0.2126f, 0.f));
    cv::Mat soft = scratch(src.size(), CV_8U);
    cv::GaussianBlur(luma, soft, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);

    // The gain in 1/256ths, so each pixel costs integer arithmetic only.
    const int gain = static_cast<int>(std::lround(std::min(sharpness, 64.f) * 256.f));
    const auto detailAt = [gain](const uchar* l, const uchar* s, int x) {
        return static_cast<short>(std::clamp(((int(l[x]) - int(s[x])) * gain + 128) >> 8, -255, 255));
    };
    cv::Mat out = scratch(src.size(), CV_8UC4);
    Imaging::parallelRows(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            const uchar* l = luma.ptr<uchar>(y);
            const uchar* s = soft.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            int x = 0;
            // Four pixels at a time: the detail goes to B, G and R, nothing to
            // alpha, and the sums saturate to bytes.
            for (; x + 4 <= src.cols; x += 4) {
                const short d0 = detailAt(l, s, x), d1 = detailAt(l, s, x + 1);
                const short d2 = detailAt(l, s, x + 2), d3 = detailAt(l, s, x + 3);
                cv::v_uint16x8 p0, p1;
                cv::v_expand(cv::v_load(in + 4 * x), p0, p1);
                const cv::v_int16x8 q0 = cv::v_reinterpret_as_s16(p0) + cv::v_int16x8(d0, d0, d0, 0, d1, d1, d1, 0);
                const cv::v_int16x8 q1 = cv::v_reinterpret_as_s16(p1) + cv::v_int16x8(d2, d2, d2, 0, d3, d3, d3, 0);
                cv::v_store(dst + 4 * x, cv::v_pack_u(q0, q1));
            }
            for (; x < src.cols; ++x) {
                const int detail = detailAt(l, s, x);
                const uchar* p = in + 4 * x;
                uchar* q = dst + 4 * x;
                q[0] = cv::saturate_cast<uchar>(p[0] + detail);
                q[1] = cv::saturate_cast<uchar>(p[1] + detail);
                q[2] = cv::saturate_cast<uchar>(p[2] + detail);
                q[3] = p[3];
            }
        }
    }, std::max(1.0, src.rows / 32.0));
    return Image(out);
}

}  // namespace Imaging
