#pragma once

#include "core/editor_error.h"
#include "editing/audio_cleanup.h"
#include "editing/audio_cleanup_channel_chain.h"
#include "media/movies/movie_writer.h"
#include "media/sound/audio_stream_decoder.h"
#include "media/sound/movie_sound_reader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace AudioCleanup {

// One clean-up, start to end, on the calling thread: reads the clip packet
// by packet, decodes its first sound track a second at a time, cleans each
// channel with its own chain, encodes the result and copies the rest of the
// clip beside it into a hidden file in `folder`, then publishes that file
// under a capture name. Memory stays that of one second of sound whatever
// the clip's length.
class CleanupRun {
public:
    static std::expected<QString, EditorError> run(const QString& path, const Settings& settings,
                                                   const Progress& progress, const QString& folder);

private:
    CleanupRun(const Settings& settings, const Progress& progress) : settings_(settings), progress_(progress) {}

    std::expected<QString, EditorError> execute(const QString& path, const QString& folder);
    std::expected<void, EditorError> open(const QString& path);
    std::expected<void, EditorError> openDecoder();
    std::expected<void, EditorError> prepareBuffers();
    std::expected<MovieWriterSettings, EditorError> writerSettings(const QString& target) const;
    std::expected<void, EditorError> copyStreams();
    std::expected<void, EditorError> take(const AudioStreamDecoder::Decoded& sound);
    std::expected<void, EditorError> cleanChunk();
    // A decoded frame that belongs at `placed` (in samples) rather than
    // straight after the sound before it (of which the resampler still
    // held `held`): the sound so far goes out, and what follows keeps to
    // the source's times.
    std::expected<void, EditorError> keepInStep(std::int64_t placed, std::int64_t held);
    void report(double value) const;

    const Settings& settings_;
    const Progress& progress_;

    // The source: its first sound track cleaned, its picture and further
    // sound tracks copied unchanged.
    std::optional<MovieSoundReader> source_;
    std::unique_ptr<MovieWriter> writer_;

    CopiedStream picture_;
    std::vector<CopiedStream> otherSound_;

    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t startSample_ = 0;    // where the source's sound starts, in its samples
    std::int64_t firstSample_ = -1;   // where the first decoded sample belongs; -1 until then
    std::int64_t samplesCleaned_ = 0;
    // How far the source's own times have moved the sound from one unbroken
    // run since the first sample: a gap (a lost or damaged packet) adds to
    // it, an overlap takes from it. In samples.
    std::int64_t shift_ = 0;

    // One chunk of sound: a plane per channel, then interleaved for the encoder.
    int chunkFrames_ = 0;
    int filled_ = 0;
    std::vector<float> planes_;
    QByteArray interleaved_;
    std::vector<ChannelChain> chains_;
    bool flowing_ = false;
};

}  // namespace AudioCleanup
