#pragma once

namespace AudioCleanup {

// The six values of the speech clean-up, with those every editor starts with.
struct Settings {
    float highPassHz = 80;              // high-pass cut-off; 0 turns the stage off
    float noiseFloorDB = -42;           // gate threshold, dB of full scale
    float noiseReductionDB = 12;        // how far the gate lowers sound below it; 0 turns the gate off
    float presenceDB = 3.5f;            // gain at 3 kHz (negative cuts); 0 turns the stage off
    float compressorThresholdDB = -18;  // dB of full scale
    float compressorRatio = 3;          // 1 (or less) turns the compressor and its make-up gain off

    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace AudioCleanup
