/*
 * Passes frames between threads through one mutex-guarded place, with a queued call to handOff()
 * as the wake-up and a flag that stops a second call from being queued while one is under way.
 */
#include "camera/stream/latest_frame_slot.h"

#include <QMetaObject>

LatestFrameSlot::LatestFrameSlot(QObject* parent) : QObject(parent) {}

LatestFrameSlot::~LatestFrameSlot() {
    // Waits for a put() in progress on the frames thread before the slot goes.
    subscription_.reset();
}

void LatestFrameSlot::follow(FrameStream& frames) {
    subscription_ = frames.subscribe([this](const CameraFrame& frame) { put(frame); });
}

void LatestFrameSlot::put(CameraFrame frame) {
    {
        std::lock_guard lock(mutex_);
        newest_ = std::move(frame);
        if (handOffPending_) return;
        handOffPending_ = true;
    }
    QMetaObject::invokeMethod(this, &LatestFrameSlot::handOff, Qt::QueuedConnection);
}

std::optional<CameraFrame> LatestFrameSlot::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(newest_, std::nullopt);
}

void LatestFrameSlot::clear() {
    std::lock_guard lock(mutex_);
    newest_.reset();
}

void LatestFrameSlot::handOff() {
    std::optional<CameraFrame> frame;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the lock that also empties the slot, so a later put() queues a new call.
        // If take() or clear() came first, the flag still stood and this call finds nothing to
        // emit.
        handOffPending_ = false;
        frame = std::exchange(newest_, std::nullopt);
    }
    if (frame) Q_EMIT frameReady(*frame);
}
