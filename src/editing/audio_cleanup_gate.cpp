/*
 * Turns decibels into linear factors once, then lowers samples while a running envelope is under
 * the threshold.
 */
#include "editing/audio_cleanup_gate.h"

#include <cmath>

namespace AudioCleanup {

namespace {
constexpr float kRise = 0.002f;
constexpr float kFall = 0.08f;
}  // namespace

Gate::Gate(float thresholdDB, float reductionDB)
    : on_(reductionDB > 0),
      threshold_(std::pow(10.0f, thresholdDB / 20.0f)),
      reductionGain_(std::pow(10.0f, -reductionDB / 20.0f)) {}

void Gate::run(std::span<float> samples) {
    if (!on_) return;
    float envelope = envelope_;
    for (float& sample : samples) {
        const float level = std::fabs(sample);
        // From silence at -42 dB (0.00794), a full-scale sound stays lowered for three samples;
        // the fourth lifts the envelope to 0.00798.
        envelope += (level - envelope) * (level > envelope ? kRise : kFall);
        if (envelope < threshold_) sample *= reductionGain_;
    }
    envelope_ = envelope;
}

}  // namespace AudioCleanup
