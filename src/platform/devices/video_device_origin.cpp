#include "platform/devices/video_device_origin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// One sysfs attribute, trimmed; empty when missing or unreadable.
QString attribute(const QString& folder, const QString& name) {
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// The bus a sysfs device folder belongs to: the name its "subsystem" link points at.
QString subsystemOf(const QString& folder) {
    const QString target = QFileInfo(folder + QStringLiteral("/subsystem")).canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

VideoDeviceOrigin::Attachment usbAttachment(const QString& device) {
    using Attachment = VideoDeviceOrigin::Attachment;
    // The hub reports whether its port is one a user can plug into.
    const QString removable = attribute(device, QStringLiteral("removable"));
    if (removable == QLatin1String("fixed")) return Attachment::usbFixed;
    if (removable == QLatin1String("removable")) return Attachment::usbRemovable;
    // Else the firmware's (ACPI's) description of the port.
    const QString connectType = attribute(device, QStringLiteral("port/connect_type"));
    if (connectType == QLatin1String("hardwired")) return Attachment::usbFixed;
    if (connectType == QLatin1String("hotplug")) return Attachment::usbRemovable;
    return Attachment::usbUnknown;
}

}  // namespace

std::optional<VideoDeviceOrigin> VideoDeviceOrigin::read(const QString& devicePath, const QString& sysRoot) {
    const QString resolved = QFileInfo(devicePath).canonicalFilePath();
    const QString node = QFileInfo(resolved.isEmpty() ? devicePath : resolved).fileName();
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    if (node.isEmpty() || root.isEmpty()) return std::nullopt;
    QString folder =
        QFileInfo(root + QStringLiteral("/class/video4linux/") + node + QStringLiteral("/device")).canonicalFilePath();
    if (folder.isEmpty()) return std::nullopt;

    // Up from the node's device to the first bus that says where it sits.
    VideoDeviceOrigin origin;
    const QString devices = root + QStringLiteral("/devices/");
    while (folder.startsWith(devices)) {
        const QString subsystem = subsystemOf(folder);
        if (subsystem == QLatin1String("usb")) {
            if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
                origin.attachment = usbAttachment(folder);
                origin.vendorId = attribute(folder, QStringLiteral("idVendor"));
                origin.productId = attribute(folder, QStringLiteral("idProduct"));
                origin.serial = attribute(folder, QStringLiteral("serial"));
                origin.productName = attribute(folder, QStringLiteral("product"));
                return origin;
            }
            // An interface of the device: the device is its parent.
            if (origin.interfaceNumber.isEmpty())
                origin.interfaceNumber = attribute(folder, QStringLiteral("bInterfaceNumber"));
        } else if (subsystem == QLatin1String("platform") || subsystem == QLatin1String("acpi")) {
            origin.attachment = Attachment::platform;
            return origin;
        } else if (subsystem == QLatin1String("pci")) {
            origin.attachment = Attachment::pci;
            return origin;
        }
        folder = QFileInfo(folder).absolutePath();
    }
    return origin;
}
