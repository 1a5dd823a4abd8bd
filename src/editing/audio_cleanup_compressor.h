#pragma once

#include <span>

namespace AudioCleanup {

// A compressor with make-up gain: an envelope follows the level (rising with
// k = 0.003 a sample, falling with 0.1); above the threshold T the sound is
// scaled by (e ÷ T)^(1/ratio − 1), and all of it by the make-up gain
// M = 10^((1 − 1/ratio) · |threshold dB| · 0.5 ÷ 20). Off, make-up gain
// included, when the ratio is not above 1. Keeps its envelope from one chunk
// to the next.
class Compressor {
public:
    Compressor(float thresholdDB, float ratio);

    bool isOn() const { return on_; }
    float threshold() const { return threshold_; }
    float makeUpGain() const { return makeUp_; }

    void run(std::span<float> samples);

private:
    bool on_;
    float threshold_;
    float exponent_ = 0;  // 1/ratio − 1
    float makeUp_ = 1;
    float envelope_ = 0;
};

}  // namespace AudioCleanup
