#pragma once

#include <span>

namespace AudioCleanup {

// The last stage, always on: every sample limited to ±0.97, so the make-up
// gain never clips the encoder's input.
class Clamp {
public:
    static constexpr float kLimit = 0.97f;

    static void run(std::span<float> samples);
};

}  // namespace AudioCleanup
