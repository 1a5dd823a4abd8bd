#pragma once

#include <QString>

// One way a video source can deliver pictures: its media type
// ("video/x-raw" or "image/jpeg"), size, and highest frame rate as a fraction
// (0/1 when the source names none).
struct VideoFormat {
    QString mediaType;
    int width = 0;
    int height = 0;
    int frameRateNumerator = 0;
    int frameRateDenominator = 1;

    qint64 pixelCount() const { return qint64(width) * height; }
    double maxFrameRate() const {
        return frameRateDenominator > 0 ? double(frameRateNumerator) / frameRateDenominator : 0.0;
    }

    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};
