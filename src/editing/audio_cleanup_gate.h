#pragma once

#include <span>

namespace AudioCleanup {

// A noise gate: an envelope follows the level (rising with k = 0.002 a
// sample, falling with 0.08) and, while it is below the threshold, the sound
// is lowered by the reduction. Off when the reduction is not above 0 dB.
// Keeps its envelope from one chunk to the next.
class Gate {
public:
    Gate(float thresholdDB, float reductionDB);

    bool isOn() const { return on_; }
    float threshold() const { return threshold_; }
    float reductionGain() const { return reductionGain_; }

    void run(std::span<float> samples);

private:
    bool on_;
    float threshold_;
    float reductionGain_;
    float envelope_ = 0;
};

}  // namespace AudioCleanup
