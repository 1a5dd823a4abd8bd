/*
 * Draws a synthetic scene from fixed formulas, so equal arguments give the same picture: a sky and
 * ground gradient, colour patches, a grey ramp, a disc and, if asked for, a simple face.
 * Everything scales with the picture's size, and colours are in BGRA order.
 */
#include "support/media/test_picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace LooksTest {

void drawFace(cv::Mat& image, cv::Point centre, int size) {
    // Offsets and lengths below are in hundredths of `size`: at size 200, an eye at (20, -8) lands
    // 40 pixels right of and 16 above the centre.
    const double u = size / 100.0;
    const auto at = [&](double dx, double dy) { return cv::Point(centre.x + cvRound(dx * u), centre.y + cvRound(dy * u)); };
    const auto len = [&](double v) { return cvRound(v * u); };
    cv::ellipse(image, at(0, 5), cv::Size(len(62), len(80)), 0, 0, 360, cv::Scalar(40, 40, 50, 255), cv::FILLED);  // hair
    cv::ellipse(image, at(0, 10), cv::Size(len(50), len(64)), 0, 0, 360, cv::Scalar(150, 175, 220, 255), cv::FILLED);
    for (int side : {-1, 1}) {
        cv::ellipse(image, at(side * 20, -8), cv::Size(len(11), len(6)), 0, 0, 360, cv::Scalar(60, 50, 50, 255), cv::FILLED);
        cv::circle(image, at(side * 20, -8), len(4), cv::Scalar(20, 20, 20, 255), cv::FILLED);
        cv::line(image, at(side * 30, -22), at(side * 10, -24), cv::Scalar(50, 50, 60, 255), std::max(1, len(4)));
    }
    // Thin strokes round to 0 on small faces, which OpenCV rejects as a line thickness, hence the
    // minimum of 1.
    cv::line(image, at(0, -4), at(-4, 18), cv::Scalar(110, 130, 170, 255), std::max(1, len(3)));
    cv::ellipse(image, at(0, 36), cv::Size(len(18), len(7)), 0, 0, 180, cv::Scalar(70, 60, 150, 255), std::max(1, len(4)));
    const cv::Rect area = cv::Rect(at(-70, -80), at(70, 95)) & cv::Rect(0, 0, image.cols, image.rows);
    // Shares its pixels with `image`, so the blur softens the face in place; clipping the area
    // first keeps it inside the picture.
    cv::Mat region = image(area);
    cv::GaussianBlur(region, region, cv::Size(0, 0), std::max(1.0, 1.5 * u));
}

cv::Mat testPicture(cv::Size size, bool withFace) {
    cv::Mat image(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y) {
        // The minimum of 1 avoids dividing by zero when the picture is one pixel high or wide.
        const double t = static_cast<double>(y) / std::max(1, size.height - 1);
        for (int x = 0; x < size.width; ++x) {
            const double s = static_cast<double>(x) / std::max(1, size.width - 1);
            image.at<cv::Vec4b>(y, x) =
                t < 0.6 ? cv::Vec4b(cv::saturate_cast<uchar>(230 - 80 * t), cv::saturate_cast<uchar>(170 + 40 * s),
                                    cv::saturate_cast<uchar>(110 + 60 * t), 255)
                        : cv::Vec4b(cv::saturate_cast<uchar>(40 + 30 * s), cv::saturate_cast<uchar>(110 - 60 * (t - 0.6)),
                                    cv::saturate_cast<uchar>(70 + 50 * s), 255);
        }
    }
    // At width 640 the unit is 40: patches start at x 20, 80, 140, 200 and 260, with gaps of 20.
    const int unit = std::max(4, size.width / 16);
    const cv::Scalar patches[] = {{40, 40, 220, 255}, {40, 200, 60, 255}, {210, 90, 30, 255}, {30, 210, 230, 255}, {200, 60, 200, 255}};
    for (int i = 0; i < 5; ++i) {
        cv::rectangle(image, cv::Rect(unit / 2 + i * unit * 3 / 2, size.height - 2 * unit, unit, unit), patches[i], cv::FILLED);
    }
    for (int i = 0; i < 8; ++i) {
        // Integer steps from black to white: 0, 36, 72, 109, 145, 182, 218, 255.
        const int v = i * 255 / 7;
        cv::rectangle(image, cv::Rect(unit / 2 + i * unit / 2, unit / 2, unit / 2, unit / 2), cv::Scalar(v, v, v, 255), cv::FILLED);
    }
    cv::circle(image, cv::Point(size.width / 5, size.height / 2), unit, cv::Scalar(20, 150, 250, 255), cv::FILLED);
    if (withFace) drawFace(image, cv::Point(size.width * 2 / 3, size.height * 2 / 5), size.height / 3);
    return image;
}

}  // namespace LooksTest
