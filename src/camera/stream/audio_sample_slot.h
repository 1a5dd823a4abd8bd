#pragma once

#include "camera/stream/frame_stream.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

// Brings sound buffers to the main thread in order without letting them pile
// up: it holds at most `capacity` buffers and one pending hand-off. When the
// main thread falls that far behind, the oldest buffer is dropped and
// counted, so a stall costs sound, never memory. Lives on the main thread;
// put() may be called from any thread.
class AudioSampleSlot : public QObject {
    Q_OBJECT
public:
    explicit AudioSampleSlot(std::size_t capacity, QObject* parent = nullptr);
    ~AudioSampleSlot() override;

    // Feeds the slot from a sound stream until the slot is destroyed.
    void follow(AudioSampleStream& samples);

    // Any thread.
    void put(AudioSampleBuffer buffer);

    // Buffers dropped since the last call (main thread).
    std::uint64_t takeDropped();

Q_SIGNALS:
    // Main thread: each buffer, in capture order.
    void bufferReady(const AudioSampleBuffer& buffer);

private:
    void handOff();

    const std::size_t capacity_;
    std::mutex mutex_;
    std::deque<AudioSampleBuffer> buffers_;  // guarded by mutex_
    bool handOffPending_ = false;            // guarded by mutex_
    std::uint64_t dropped_ = 0;              // guarded by mutex_
    AudioSampleStream::Subscription subscription_;
};
