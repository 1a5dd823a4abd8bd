#include "imaging/sharpen_luminance.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Imaging {

Image sharpenLuminance(const Image& image, float sharpness, double radius) {
    if (image.empty() || !(sharpness > 0) || !(radius > 0)) return image;
    const cv::Mat src = image.render();

    // Rec. 709 luma of the encoded values, one byte a pixel (B, G, R, A order).
    cv::Mat luma;
    cv::transform(src, luma, cv::Matx14f(0.0722f, 0.7152f, 0.2126f, 0.f));
    cv::Mat soft;
    cv::GaussianBlur(luma, soft, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);

    // The gain in 1/256ths, so each pixel costs integer arithmetic only.
    const int gain = static_cast<int>(std::lround(std::min(sharpness, 64.f) * 256.f));
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = src.ptr<uchar>(y);
            const uchar* l = luma.ptr<uchar>(y);
            const uchar* s = soft.ptr<uchar>(y);
            uchar* dst = out.ptr<uchar>(y);
            for (int x = 0; x < src.cols; ++x) {
                const int detail = ((int(l[x]) - int(s[x])) * gain + 128) >> 8;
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
