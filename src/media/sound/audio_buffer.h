#pragma once

#include <QByteArray>

#include <chrono>

// One buffer of captured sound: interleaved PCM samples with their rate,
// channel count and the moment the first sample was captured, on the same
// monotonic clock as the camera frames.
struct AudioBuffer {
    enum class SampleFormat { float32, int16 };

    QByteArray samples;  // interleaved, native byte order
    SampleFormat format = SampleFormat::float32;
    int sampleRate = 48000;
    int channels = 1;
    std::chrono::steady_clock::time_point capturedAt{};

    int bytesPerSample() const { return format == SampleFormat::float32 ? 4 : 2; }

    // Samples per channel.
    int frameCount() const {
        const int frameBytes = bytesPerSample() * channels;
        return frameBytes > 0 ? int(samples.size() / frameBytes) : 0;
    }

    bool isValid() const { return sampleRate > 0 && channels > 0 && frameCount() > 0; }
};
