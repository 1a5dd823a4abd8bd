#include "camera/devices/gst_camera_discovery.h"

#include "camera/devices/test_camera.h"
#include "media/gst_video_device_monitor.h"

#include <QObject>

GstCameraDiscovery::GstCameraDiscovery()
    : monitor_(std::make_unique<GstVideoDeviceMonitor>()), testCamera_(TestCamera::fromEnvironment()) {}

GstCameraDiscovery::~GstCameraDiscovery() = default;

std::vector<CameraDevice> GstCameraDiscovery::cameras() const {
    std::vector<CameraDevice> found;
    for (const VideoDeviceInfo& info : monitor_->devices()) {
        if (auto camera = cameraFrom(info)) found.push_back(std::move(*camera));
    }
    if (testCamera_) found.push_back(*testCamera_);
    return found;
}

void GstCameraDiscovery::watch(std::function<void()> onChange) {
    QObject::connect(monitor_.get(), &GstVideoDeviceMonitor::devicesChanged, monitor_.get(), std::move(onChange));
    monitor_->startWatching();
}

std::optional<CameraDevice> GstCameraDiscovery::cameraFrom(const VideoDeviceInfo& info) {
    if (info.devicePath.isEmpty()) return std::nullopt;
    CameraDevice camera;
    camera.localizedName = info.displayName.isEmpty() ? info.devicePath : info.displayName;
    camera.devicePath = info.devicePath;
    camera.formats = info.formats;
    const QString bus = info.bus.toLower();
    camera.kind = (bus == QLatin1String("platform") || bus == QLatin1String("pci")) ? CameraKind::builtInWideAngle
                                                                                     : CameraKind::external;
    camera.uniqueID = !info.serial.isEmpty() ? info.serial : !info.busInfo.isEmpty() ? info.busInfo : info.devicePath;
    return camera;
}
