/*
 * Collects buffers under a mutex and emits them from a call queued to the slot's own thread. put()
 * queues that call only when none is pending, and handOff() takes everything gathered by then.
 */
#include "camera/stream/audio_sample_slot.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

// A capacity of 0 becomes 1, since put() would otherwise pop from an empty queue.
AudioSampleSlot::AudioSampleSlot(std::size_t capacity, QObject* parent)
    : QObject(parent), capacity_(std::max<std::size_t>(1, capacity)) {}

// Ends the subscription while the members its callback uses still exist.
AudioSampleSlot::~AudioSampleSlot() { subscription_.reset(); }

void AudioSampleSlot::follow(AudioSampleStream& samples) {
    subscription_ = samples.subscribe([this](const AudioSampleBuffer& buffer) { put(buffer); });
}

void AudioSampleSlot::put(AudioSampleBuffer buffer) {
    bool queueHandOff = false;
    {
        const std::lock_guard lock(mutex_);
        if (buffers_.size() >= capacity_) {
            buffers_.pop_front();
            ++dropped_;
        }
        buffers_.push_back(std::move(buffer));
        queueHandOff = !handOffPending_;
        handOffPending_ = true;
    }
    if (queueHandOff) QMetaObject::invokeMethod(this, &AudioSampleSlot::handOff, Qt::QueuedConnection);
}

std::uint64_t AudioSampleSlot::takeDropped() {
    const std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
}

void AudioSampleSlot::handOff() {
    std::deque<AudioSampleBuffer> ready;
    {
        const std::lock_guard lock(mutex_);
        // Swapping the queue out lets the signals below run without the lock, so a receiver may
        // call put().
        ready.swap(buffers_);
        handOffPending_ = false;
    }
    for (const AudioSampleBuffer& buffer : ready) Q_EMIT bufferReady(buffer);
}
