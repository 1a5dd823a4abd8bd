#pragma once

#include "camera/devices/camera_discovery.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class GstVideoDeviceMonitor;
class QThread;
struct VideoDeviceInfo;

// The cameras of this machine, from GStreamer's device monitor, plus the test
// camera when ORLUNE_TEST_CAMERA names one (read once, at construction).
// Made and destroyed on the main thread, asked on another (see CameraDiscovery).
// Making it touches no GStreamer: the library, the monitor and the test
// camera's formats are set up by the first question, on the asking thread, so
// that start-up never waits for them on the main thread.
class GstCameraDiscovery final : public CameraDiscovery {
public:
    GstCameraDiscovery();
    ~GstCameraDiscovery() override;

    std::vector<CameraDevice> cameras() const override;
    void watch(std::function<void()> onChange) override;

    // How a monitored device becomes a camera, with sysfs mounted at
    // `sysRoot`. Built-in when its USB port is fixed inside the machine (by
    // the port's "removable" attribute, else the firmware's connect type) or
    // it sits on the platform or PCI bus; external on a removable port; else
    // external on USB and built-in on the platform or PCI bus as udev names
    // it. A USB camera's unique id holds its vendor and product ids with its
    // serial number, else its name, so it stays the same on any port; other
    // cameras keep the serial, else the bus location, else the node.
    // Nothing for a device without a node.
    static std::optional<CameraDevice> cameraFrom(const VideoDeviceInfo& info,
                                                  const QString& sysRoot = QStringLiteral("/sys"));
    // Every monitored device that is a camera, in order, each with an id of
    // its own: a repeated id gets the later camera's bus location appended.
    static std::vector<CameraDevice> camerasFrom(const std::vector<VideoDeviceInfo>& infos,
                                                 const QString& sysRoot = QStringLiteral("/sys"));

private:
    // Sets up GStreamer, the monitor and the test camera once, on the calling thread.
    void prepare() const;

    QString testDescription_;
    // Where the monitor lives and reports changes: the thread that made the discovery.
    QThread* home_;
    mutable std::once_flag prepared_;
    mutable std::unique_ptr<GstVideoDeviceMonitor> monitor_;
    mutable std::optional<CameraDevice> testCamera_;
};
