#pragma once

#include "camera/devices/camera_discovery.h"
#include "platform/devices/device_access.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A camera list the test controls, with a hand-driven change notification.
// A listing can be slowed down, or held until the test lets it go.
// The capture core asks on its configuration thread while the test changes
// the list on the main thread, so every member is guarded.
class FakeCameraDiscovery final : public CameraDiscovery {
public:
    explicit FakeCameraDiscovery(std::vector<CameraDevice> cameras = {}) : cameras_(std::move(cameras)) {}

    std::vector<CameraDevice> cameras() const override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) listedOnMainThread_ = true;
        std::this_thread::sleep_for(answerDelay());  // a provider that is slow to answer, as a busy V4L2 node is
        std::unique_lock lock(mutex_);
        listingThread_ = QThread::currentThread();
        if (held_) {
            ++waiting_;
            // Bounded, so that a test that fails while holding still ends.
            heldChanged_.wait_for(lock, std::chrono::seconds(30), [this] { return !held_; });
            --waiting_;
        }
        return cameras_;
    }
    void watch(std::function<void()> onChange) override {
        const std::lock_guard lock(mutex_);
        onChange_ = std::move(onChange);
        ++watchCalls;
    }

    void setCameras(std::vector<CameraDevice> cameras) {
        const std::lock_guard lock(mutex_);
        cameras_ = std::move(cameras);
    }
    // How long each listing takes from now on.
    void setAnswerDelay(std::chrono::milliseconds delay) {
        const std::lock_guard lock(mutex_);
        answerDelay_ = delay;
    }
    // As the device monitor would report a camera connected or disconnected (on the main thread).
    void announceChange() {
        std::function<void()> onChange;
        {
            const std::lock_guard lock(mutex_);
            onChange = onChange_;
        }
        if (onChange) onChange();
    }
    // Whether the cameras were ever listed on the main thread, where a slow answer freezes the window.
    bool listedOnMainThread() const { return listedOnMainThread_; }

    // Listings from now on give no answer until the test lets them go.
    void holdListings() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void releaseListings() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        heldChanged_.notify_all();
    }
    // Whether a listing is being held right now.
    bool isHoldingAListing() const {
        const std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    // The thread that asked for the latest listing.
    QThread* listingThread() const {
        const std::lock_guard lock(mutex_);
        return listingThread_;
    }

    std::atomic<int> watchCalls = 0;

private:
    std::chrono::milliseconds answerDelay() const {
        const std::lock_guard lock(mutex_);
        return answerDelay_;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable heldChanged_;
    bool held_ = false;
    mutable int waiting_ = 0;
    mutable QThread* listingThread_ = nullptr;
    std::vector<CameraDevice> cameras_;
    std::chrono::milliseconds answerDelay_{0};
    std::function<void()> onChange_;
    mutable std::atomic<bool> listedOnMainThread_ = false;
};

// Grants or refuses every device node.
class FakeDeviceAccess final : public DeviceAccess {
public:
    explicit FakeDeviceAccess(bool granted = true) : granted_(granted) {}
    std::expected<void, DeviceAccessError> check(const QString&) const override {
        if (granted_) return {};
        return std::unexpected(DeviceAccessError::denied);
    }

private:
    bool granted_;
};

// A camera that really runs: a live test source pinned to the given size.
inline CameraDevice liveTestCamera(const QString& id, const QString& name, int width = 320, int height = 240,
                                   CameraKind kind = CameraKind::external) {
    CameraDevice camera;
    camera.uniqueID = id;
    camera.localizedName = name;
    camera.kind = kind;
    camera.sourceDescription = QStringLiteral("videotestsrc is-live=true");
    camera.formats = {{QStringLiteral("video/x-raw"), width, height, 30, 1}};
    return camera;
}
