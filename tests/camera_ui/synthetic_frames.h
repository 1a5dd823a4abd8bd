#pragma once

#include "camera/stream/camera_frame.h"

#include <opencv2/core.hpp>

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <chrono>
#include <functional>

// A camera frame of one BGRA colour.
inline CameraFrame solidFrame(int width, int height, cv::Scalar bgra) {
    return CameraFrame{cv::Mat(height, width, CV_8UC4, bgra), std::chrono::steady_clock::now()};
}

// A frame with a red left half and a blue right half.
inline CameraFrame splitFrame(int width, int height) {
    cv::Mat pixels(height, width, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    pixels(cv::Rect(width / 2, 0, width - width / 2, height)).setTo(cv::Scalar(255, 0, 0, 255));
    return CameraFrame{pixels, std::chrono::steady_clock::now()};
}

// Runs the event loop until the condition holds or the time is up.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Every pixel of the image has R = G = B (within a tolerance).
inline bool isGrey(const QImage& image, int tolerance = 2) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 3) {
        for (int x = 0; x < rgb.width(); x += 3) {
            const QRgb pixel = rgb.pixel(x, y);
            if (std::abs(qRed(pixel) - qGreen(pixel)) > tolerance || std::abs(qGreen(pixel) - qBlue(pixel)) > tolerance)
                return false;
        }
    }
    return true;
}
