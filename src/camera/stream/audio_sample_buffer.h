#pragma once

#include "media/sound/audio_buffer.h"

// A block of captured sound as the capture core's audio stream carries it:
// interleaved PCM with its rate, channel count and capture time on the
// camera frames' clock.
using AudioSampleBuffer = AudioBuffer;
