#pragma once

#include <QString>

#include <optional>

// Where a video device node sits in the machine, as sysfs describes it: on a
// USB port built into the machine or one a camera can be plugged into, or
// on the platform or PCI bus; and, for USB, what identifies the device
// whichever port it is plugged into.
struct VideoDeviceOrigin {
    enum class Attachment {
        usbFixed,      // a USB port inside the machine (the port says so)
        usbRemovable,  // a USB port a device can be plugged into
        usbUnknown,    // USB, but neither the port nor the firmware tells
        platform,      // the platform bus or an ACPI-described device
        pci,           // a PCI device of its own (not a USB controller's child)
        other,
    };

    Attachment attachment = Attachment::other;
    // USB only: the device's ids and strings, and the interface of the
    // device the node belongs to (a camera may offer more than one).
    QString vendorId;
    QString productId;
    QString serial;
    QString productName;
    QString interfaceNumber;

    // Reads the origin of `devicePath` (a /dev/video* node, or a link to
    // one) in the sysfs tree mounted at `sysRoot`; none when sysfs does not
    // know the node.
    static std::optional<VideoDeviceOrigin> read(const QString& devicePath,
                                                 const QString& sysRoot = QStringLiteral("/sys"));
};
