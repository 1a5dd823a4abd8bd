#include "editing/audio_cleanup_channel_chain.h"

#include "editing/audio_cleanup_clamp.h"

namespace AudioCleanup {

ChannelChain::ChannelChain(const Settings& settings, float sampleRate)
    : highPass_(settings.highPassHz, sampleRate),
      gate_(settings.noiseFloorDB, settings.noiseReductionDB),
      presence_(settings.presenceDB, sampleRate),
      compressor_(settings.compressorThresholdDB, settings.compressorRatio) {}

void ChannelChain::run(std::span<float> samples) {
    // Stage after stage over the chunk rather than sample after sample: each
    // stage depends only on its own past, so the result is the same and each
    // loop stays small.
    highPass_.run(samples);
    gate_.run(samples);
    presence_.run(samples);
    compressor_.run(samples);
    Clamp::run(samples);
}

}  // namespace AudioCleanup
