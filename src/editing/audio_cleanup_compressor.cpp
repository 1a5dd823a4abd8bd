/*
 * Fixes the gain curve once at construction, then scales samples in place by an envelope carried
 * over between calls.
 */
#include "editing/audio_cleanup_compressor.h"

#include <cmath>

namespace AudioCleanup {

namespace {
constexpr float kRise = 0.003f;
constexpr float kFall = 0.1f;
}  // namespace

Compressor::Compressor(float thresholdDB, float ratio)
    : on_(ratio > 1), threshold_(std::pow(10.0f, thresholdDB / 20.0f)) {
    if (!on_) return;
    exponent_ = 1.0f / ratio - 1.0f;
    // At -18 dB and ratio 3 this is 6 dB, a gain of about 2.
    makeUp_ = std::pow(10.0f, (1.0f - 1.0f / ratio) * std::fabs(thresholdDB) * 0.5f / 20.0f);
}

void Compressor::run(std::span<float> samples) {
    if (!on_) return;
    float envelope = envelope_;
    for (float& sample : samples) {
        const float level = std::fabs(sample);
        envelope += (level - envelope) * (level > envelope ? kRise : kFall);
        // With ratio 3, an envelope at twice the threshold gives 2^(-2/3), about 0.63.
        const float gain = envelope > threshold_ ? std::pow(envelope / threshold_, exponent_) : 1.0f;
        sample = makeUp_ * sample * gain;
    }
    envelope_ = envelope;
}

}  // namespace AudioCleanup
