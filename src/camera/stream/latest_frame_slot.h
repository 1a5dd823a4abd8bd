#pragma once

#include "camera/stream/camera_frame.h"
#include "camera/stream/frame_stream.h"

#include <QObject>

#include <mutex>
#include <optional>

// Brings camera frames to the main thread without ever queueing copies: it
// keeps only the newest frame and at most one pending hand-off. When the main
// thread is slower than the camera, older frames are replaced, so a slow
// consumer loses frames, never memory. Lives on the main thread; put() may be
// called from any thread.
class LatestFrameSlot : public QObject {
    Q_OBJECT
public:
    explicit LatestFrameSlot(QObject* parent = nullptr);
    ~LatestFrameSlot() override;

    // Feeds the slot from a frame stream until the slot is destroyed or
    // follows another stream.
    void follow(FrameStream& frames);

    // Any thread: keeps this frame in place of any earlier one and queues a
    // hand-off to the main thread unless one is pending already.
    void put(CameraFrame frame);

    // Main thread: takes the newest frame not handed out yet, if any.
    std::optional<CameraFrame> take();

    // Forgets the kept frame, if any (a pending hand-off then delivers nothing).
    void clear();

Q_SIGNALS:
    // Main thread: the newest frame, once per hand-off.
    void frameReady(const CameraFrame& frame);

private:
    void handOff();

    std::mutex mutex_;
    std::optional<CameraFrame> newest_;
    bool handOffPending_ = false;
    FrameSubscription subscription_;
};
