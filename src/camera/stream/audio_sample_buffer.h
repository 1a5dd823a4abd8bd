#pragma once

#include <chrono>
#include <vector>

// A block of interleaved audio samples as the capture core's audio stream
// would carry it. The core opens no microphone, so the stream stays silent.
struct AudioSampleBuffer {
    std::vector<float> samples;
    int sampleRate = 0;
    int channels = 0;
    std::chrono::steady_clock::time_point capturedAt{};
};
