/*
 * Works out the filter's coefficients once, then runs them over samples in place, with two past
 * inputs and outputs carried between calls.
 */
#include "editing/audio_cleanup_presence.h"

#include <cmath>
#include <numbers>

namespace AudioCleanup {

Presence::Presence(float gainDB, float sampleRate) : on_(gainDB != 0 && sampleRate > 0) {
    if (!on_) return;
    // Divided by 40, not 20, because the peak gain is the square of this: 3.5 dB gives 1.223, and
    // 1.496 at the peak.
    amplitude_ = std::pow(10.0f, gainDB / 40.0f);
    w0_ = 2.0f * std::numbers::pi_v<float> * kFrequency / sampleRate;
    const float alpha = std::sin(w0_) / (2.0f * kQ);
    const float cosine = std::cos(w0_);
    const float a0 = 1.0f + alpha / amplitude_;
    b0_ = (1.0f + alpha * amplitude_) / a0;
    b1_ = (-2.0f * cosine) / a0;
    b2_ = (1.0f - alpha * amplitude_) / a0;
    a1_ = (-2.0f * cosine) / a0;
    a2_ = (1.0f - alpha / amplitude_) / a0;
}

void Presence::run(std::span<float> samples) {
    if (!on_) return;
    float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (float& sample : samples) {
        const float x = sample;
        const float y = b0_ * x + b1_ * x1 + b2_ * x2 - a1_ * y1 - a2_ * y2;
        // The older value moves first, or x1 would be lost.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = y;
    }
    x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
}

}  // namespace AudioCleanup
