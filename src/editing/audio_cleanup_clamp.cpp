/*
 * Limits samples in place to ±kLimit, so 1.3 becomes 0.97.
 */
#include "editing/audio_cleanup_clamp.h"

#include <algorithm>

namespace AudioCleanup {

void Clamp::run(std::span<float> samples) {
    for (float& sample : samples) sample = std::clamp(sample, -kLimit, kLimit);
}

}  // namespace AudioCleanup
