#pragma once

#include <span>

namespace AudioCleanup {

// The presence lift: a peaking filter of the Audio EQ Cookbook at 3 kHz,
// Q 0.9, with the gain in dB (negative cuts). Off at 0 dB. Keeps its two
// earlier inputs and outputs from one chunk to the next.
class Presence {
public:
    static constexpr float kFrequency = 3000;
    static constexpr float kQ = 0.9f;

    Presence(float gainDB, float sampleRate);

    bool isOn() const { return on_; }
    float amplitude() const { return amplitude_; }  // A = 10^(gain ÷ 40)
    float w0() const { return w0_; }                // 2π · 3000 ÷ fs

    void run(std::span<float> samples);

private:
    bool on_;
    float amplitude_ = 1;
    float w0_ = 0;
    // Divided by a0 once, rather than every sample.
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace AudioCleanup
