#pragma once

#include <opencv2/core/mat.hpp>

#include <chrono>

// One camera frame as the capture core hands it out: a private 32-bit BGRA
// copy (CV_8UC4, B, G, R, A in memory order) and the moment it was captured on
// the monotonic clock. Copying a frame shares its pixels; nobody writes into
// a delivered frame.
struct CameraFrame {
    cv::Mat pixels;
    std::chrono::steady_clock::time_point capturedAt{};

    bool empty() const { return pixels.empty(); }
    int width() const { return pixels.cols; }
    int height() const { return pixels.rows; }
};
