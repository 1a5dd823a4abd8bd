#pragma once

#include "camera/stream/camera_frame.h"
#include "media/sound/audio_buffer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdlib>

// Camera frames and sound made up for the tests.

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

// A moving bar on a grey field, captured at a steady rate from a fixed start,
// with a tone to go with it.
struct SyntheticCamera {
    int width = 320;
    int height = 240;
    double rate = 30;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

    std::chrono::steady_clock::time_point timeOf(int index) const {
        return start + std::chrono::microseconds(std::llround(index * 1e6 / rate));
    }

    CameraFrame frame(int index) const {
        cv::Mat pixels(height, width, CV_8UC4, cv::Scalar(90, 90, 90, 255));
        const int x = (index * 7) % std::max(1, width - 20);
        cv::rectangle(pixels, cv::Rect(x, 0, 20, height), cv::Scalar(40, 200, 240, 255), cv::FILLED);
        return CameraFrame{pixels, timeOf(index)};
    }

    // A 440 Hz tone of `seconds` starting with frame `index`.
    AudioBuffer tone(int index, double seconds, int sampleRate = 44100, int channels = 2) const {
        AudioBuffer buffer;
        buffer.format = AudioBuffer::SampleFormat::int16;
        buffer.sampleRate = sampleRate;
        buffer.channels = channels;
        buffer.capturedAt = timeOf(index);
        const int count = int(seconds * sampleRate);
        buffer.samples.resize(qsizetype(count) * channels * 2);
        auto* samples = reinterpret_cast<qint16*>(buffer.samples.data());
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                samples[i * channels + c] = qint16(8000 * std::sin(2 * M_PI * 440 * i / sampleRate));
        return buffer;
    }
};
