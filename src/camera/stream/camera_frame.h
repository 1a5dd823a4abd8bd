#pragma once

#include <opencv2/core/mat.hpp>

#include <chrono>

// One camera frame as the capture core hands it out: 32-bit BGRA pixels
// (CV_8UC4, B, G, R, A in memory order, packed rows) and the moment it was
// captured on the monotonic clock. The pixels may be the camera pipeline's own
// buffer, mapped read-only: copying a frame shares them, and nobody writes
// into a delivered frame.
struct CameraFrame {
    cv::Mat pixels;
    std::chrono::steady_clock::time_point capturedAt{};

    bool empty() const { return pixels.empty(); }
    int width() const { return pixels.cols; }
    int height() const { return pixels.rows; }
};
