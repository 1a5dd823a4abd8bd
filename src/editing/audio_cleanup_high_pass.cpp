/*
 * Derives one coefficient from cut-off and rate, then filters in place, carrying the last input
 * and output between calls.
 */
#include "editing/audio_cleanup_high_pass.h"

#include <numbers>

namespace AudioCleanup {

HighPass::HighPass(float cutoffHz, float sampleRate) : on_(cutoffHz > 0 && sampleRate > 0) {
    if (!on_) return;
    const float rc = 1.0f / (2.0f * std::numbers::pi_v<float> * cutoffHz);
    const float dt = 1.0f / sampleRate;
    // 80 Hz at 48000 Hz gives about 0.99.
    alpha_ = rc / (rc + dt);
}

void HighPass::run(std::span<float> samples) {
    if (!on_) return;
    float lastInput = lastInput_;
    float lastOutput = lastOutput_;
    for (float& sample : samples) {
        // Kept before the overwrite: the next step needs the unfiltered sample.
        const float input = sample;
        lastOutput = alpha_ * (lastOutput + input - lastInput);
        lastInput = input;
        sample = lastOutput;
    }
    lastInput_ = lastInput;
    lastOutput_ = lastOutput;
}

}  // namespace AudioCleanup
