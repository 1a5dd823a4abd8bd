#pragma once

#include "editing/audio_cleanup_compressor.h"
#include "editing/audio_cleanup_gate.h"
#include "editing/audio_cleanup_high_pass.h"
#include "editing/audio_cleanup_presence.h"
#include "editing/audio_cleanup_settings.h"

#include <span>

namespace AudioCleanup {

// The five stages over one channel of sound, in order: high-pass, gate,
// presence, compressor, clamp. Each stage keeps its state between calls, so
// a channel run in chunks of any size comes out bit for bit as one pass over
// the whole: long sound is cleaned without holding it all.
class ChannelChain {
public:
    ChannelChain(const Settings& settings, float sampleRate);

    // Cleans the next chunk of the channel, in place. No allocation.
    void run(std::span<float> samples);

    const HighPass& highPass() const { return highPass_; }
    const Gate& gate() const { return gate_; }
    const Presence& presence() const { return presence_; }
    const Compressor& compressor() const { return compressor_; }

private:
    HighPass highPass_;
    Gate gate_;
    Presence presence_;
    Compressor compressor_;
};

}  // namespace AudioCleanup
