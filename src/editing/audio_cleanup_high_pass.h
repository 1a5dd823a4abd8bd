#pragma once

#include <span>

namespace AudioCleanup {

// A one-pole high-pass against rumble: y[n] = α (y[n−1] + x[n] − x[n−1]),
// with α = RC ÷ (RC + 1/fs) and RC = 1 ÷ (2π · cut-off). Off (passes its
// input on) when the cut-off is not above 0. Keeps its state from one chunk
// to the next.
class HighPass {
public:
    HighPass(float cutoffHz, float sampleRate);

    bool isOn() const { return on_; }
    float alpha() const { return alpha_; }

    void run(std::span<float> samples);

private:
    bool on_;
    float alpha_ = 1;
    float lastInput_ = 0;
    float lastOutput_ = 0;
};

}  // namespace AudioCleanup
