#pragma once

#include "camera/devices/camera_discovery.h"
#include "platform/device_access.h"

#include <QString>

#include <functional>
#include <vector>

// A camera list the test controls, with a hand-driven change notification.
class FakeCameraDiscovery final : public CameraDiscovery {
public:
    explicit FakeCameraDiscovery(std::vector<CameraDevice> cameras = {}) : cameras_(std::move(cameras)) {}

    std::vector<CameraDevice> cameras() const override { return cameras_; }
    void watch(std::function<void()> onChange) override {
        ++watchCalls;
        onChange_ = std::move(onChange);
    }

    void setCameras(std::vector<CameraDevice> cameras) { cameras_ = std::move(cameras); }
    // As the device monitor would report a camera connected or disconnected.
    void announceChange() {
        if (onChange_) onChange_();
    }

    int watchCalls = 0;

private:
    std::vector<CameraDevice> cameras_;
    std::function<void()> onChange_;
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
