/*
 * Turns the devices reported by GStreamer's monitor into cameras with a kind and a unique id, and
 * adds the test camera last. Both cameras() and watch() go through prepare(), so whichever is
 * asked first builds the monitor and the test camera. The device list then passes through
 * camerasFrom(), which converts each entry with cameraFrom() and tells repeated ids apart. The
 * kind comes from how sysfs shows the device attached, with the monitor's bus name as the
 * fallback.
 */
#include "camera/devices/gst_camera_discovery.h"

#include "camera/devices/test_camera.h"
#include "media/gstreamer/gst_video_device_monitor.h"
#include "platform/devices/video_device_origin.h"

#include <QObject>
#include <QThread>

#include <set>

GstCameraDiscovery::GstCameraDiscovery()
    : testDescription_(qEnvironmentVariable(TestCamera::kEnvironmentVariable).trimmed()),
      home_(QThread::currentThread()) {}

// Defined here because the header only declares the monitor class, and deleting it needs the full
// type.
GstCameraDiscovery::~GstCameraDiscovery() = default;

void GstCameraDiscovery::prepare() const {
    // A second thread asking meanwhile waits here until the first has finished, so the monitor
    // exists whenever prepare() returns.
    std::call_once(prepared_, [this] {
        // The monitor belongs to the thread that creates it, and Qt lets only that thread hand an
        // object to another, so the move has to follow right here.
        monitor_ = std::make_unique<GstVideoDeviceMonitor>();
        // Its changes are announced where the discovery was made.
        if (home_ != QThread::currentThread()) monitor_->moveToThread(home_);
        testCamera_ = TestCamera::fromDescription(testDescription_);
    });
}

std::vector<CameraDevice> GstCameraDiscovery::cameras() const {
    prepare();
    std::vector<CameraDevice> found = camerasFrom(monitor_->devices());
    if (testCamera_) found.push_back(*testCamera_);
    return found;
}

std::vector<CameraDevice> GstCameraDiscovery::camerasFrom(const std::vector<VideoDeviceInfo>& infos,
                                                          const QString& sysRoot) {
    std::vector<CameraDevice> found;
    std::set<QString> ids;
    for (const VideoDeviceInfo& info : infos) {
        auto camera = cameraFrom(info, sysRoot);
        if (!camera) continue;
        // Two cameras of one make without serial numbers share an id: the
        // later ones are told apart by where they are plugged in.
        if (!ids.insert(camera->uniqueID).second) {
            // The first camera keeps the plain id, so list order decides which one changes: a
            // second "usb:1234:5678:name=Cam" at bus location "port-2" becomes
            // "usb:1234:5678:name=Cam@port-2".
            camera->uniqueID += QLatin1Char('@') + (info.busInfo.isEmpty() ? info.devicePath : info.busInfo);
            ids.insert(camera->uniqueID);
        }
        found.push_back(std::move(*camera));
    }
    return found;
}

void GstCameraDiscovery::watch(std::function<void()> onChange) {
    prepare();
    // With the monitor as context, the callback runs on the monitor's thread and is disconnected
    // when the monitor goes. Connecting before watching starts leaves no gap in which a change
    // could be missed.
    QObject::connect(monitor_.get(), &GstVideoDeviceMonitor::devicesChanged, monitor_.get(), std::move(onChange));
    monitor_->startWatching();
}

std::optional<CameraDevice> GstCameraDiscovery::cameraFrom(const VideoDeviceInfo& info, const QString& sysRoot) {
    if (info.devicePath.isEmpty()) return std::nullopt;
    CameraDevice camera;
    camera.localizedName = info.displayName.isEmpty() ? info.devicePath : info.displayName;
    camera.devicePath = info.devicePath;
    camera.formats = info.formats;

    // Nearly every laptop's own webcam sits on USB: the port, not the bus,
    // tells built-in from plugged in.
    using Attachment = VideoDeviceOrigin::Attachment;
    const auto origin = VideoDeviceOrigin::read(info.devicePath, sysRoot);
    // An origin that cannot be read counts as other, which leaves the decision to the monitor's
    // bus name below.
    const Attachment attachment = origin ? origin->attachment : Attachment::other;
    switch (attachment) {
    case Attachment::usbFixed:
    case Attachment::platform:
    case Attachment::pci: camera.kind = CameraKind::builtInWideAngle; break;
    case Attachment::usbRemovable:
    case Attachment::usbUnknown: camera.kind = CameraKind::external; break;
    case Attachment::other: {
        const QString bus = info.bus.toLower();
        camera.kind = (bus == QLatin1String("platform") || bus == QLatin1String("pci")) ? CameraKind::builtInWideAngle
                                                                                         : CameraKind::external;
        break;
    }
    }

    // A USB camera keeps its id on any port: its ids with its serial number,
    // else with its name, and the interface the node belongs to.
    const bool usb = attachment == Attachment::usbFixed || attachment == Attachment::usbRemovable ||
                     attachment == Attachment::usbUnknown;
    // A true usb implies that the origin was read, since a missing one counts as other; the
    // dereferences here and below rely on that.
    const QString name = usb && !origin->productName.isEmpty() ? origin->productName : info.displayName;
    if (usb && !origin->vendorId.isEmpty() && !origin->productId.isEmpty() &&
        (!origin->serial.isEmpty() || !name.isEmpty())) {
        // Vendor 1234, product 5678, serial A1 and interface 00 give
        // "usb:1234:5678:serial=A1:if00"; without a serial, the name Cam gives
        // "usb:1234:5678:name=Cam:if00".
        camera.uniqueID = QStringLiteral("usb:%1:%2:").arg(origin->vendorId, origin->productId) +
                          (origin->serial.isEmpty() ? QStringLiteral("name=") + name
                                                    : QStringLiteral("serial=") + origin->serial);
        if (!origin->interfaceNumber.isEmpty()) camera.uniqueID += QStringLiteral(":if") + origin->interfaceNumber;
    } else {
        // The node path was checked at the top, so this chain cannot end in an empty id.
        camera.uniqueID =
            !info.serial.isEmpty() ? info.serial : !info.busInfo.isEmpty() ? info.busInfo : info.devicePath;
    }
    return camera;
}
