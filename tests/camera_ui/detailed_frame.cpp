/*
 * Draws one repeatable test picture in layers: colour gradients, then 160 random shapes, then
 * noise, and last an alpha channel set to opaque.
 */
#include "detailed_frame.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

cv::Mat PreviewTest::detailedFrame() {
    cv::Mat frame(1080, 1920, CV_8UC4);
    for (int y = 0; y < frame.rows; ++y) {
        auto* row = frame.ptr<cv::Vec4b>(y);
        // Blue reaches 255 at column 1919 and green at row 1079; red wraps from 255 to 0 along
        // diagonals.
        for (int x = 0; x < frame.cols; ++x)
            row[x] = cv::Vec4b(uchar(x * 255 / 1919), uchar(y * 255 / 1079), uchar((x + y) % 256), 255);
    }
    // The fixed seed makes every call draw the same picture.
    cv::RNG random(7);
    for (int i = 0; i < 160; ++i) {
        const cv::Point at(random.uniform(0, 1920), random.uniform(0, 1080));
        const cv::Scalar colour(random.uniform(0, 256), random.uniform(0, 256), random.uniform(0, 256), 255);
        if (i % 3 == 0) cv::circle(frame, at, random.uniform(8, 90), colour, cv::FILLED);
        else if (i % 3 == 1) cv::rectangle(frame, cv::Rect(at, cv::Size(random.uniform(10, 200), random.uniform(10, 200))), colour, cv::FILLED);
        else cv::line(frame, at, at + cv::Point(random.uniform(-300, 300), random.uniform(-300, 300)), colour, 2);
    }
    cv::Mat noise(frame.size(), CV_8UC4);
    // The upper bound is exclusive, so the noise adds 0 to 5, and cv::add stops at 255 instead of
    // wrapping.
    random.fill(noise, cv::RNG::UNIFORM, 0, 6);
    cv::add(frame, noise, frame);
    // Opaque. Not Mat::forEach: its loop body is ours, handed to OpenCV's
    // workers where ThreadSanitizer cannot see the hand-off.
    const cv::Mat opaque(frame.size(), CV_8UC1, cv::Scalar(255));
    const int toAlpha[] = {0, 3};
    cv::mixChannels(&opaque, 1, &frame, 1, toAlpha, 1);
    return frame;
}
