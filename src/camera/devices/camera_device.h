#pragma once

#include "media/gstreamer/video_format.h"

#include <QMetaType>
#include <QString>

#include <vector>

// What kind of camera a device is. Phones used as cameras appear to Linux as
// ordinary video devices, so `continuity` is only set by discoveries that know
// better; phone-ness otherwise comes from the camera's name.
enum class CameraKind { continuity, builtInWideAngle, external, deskView };

// One camera the capture core can use. The same camera is `isSameCamera`
// (by `uniqueID`); `==` compares everything known of it.
struct CameraDevice {
    QString uniqueID;
    QString localizedName;
    CameraKind kind = CameraKind::external;
    std::vector<VideoFormat> formats;  // in the order the device reports them
    bool hasFlash = false;

    // How the pipeline reaches it: a V4L2 node, or a GStreamer source
    // description (the test camera). devicePath is also what the access check opens.
    QString devicePath;
    QString sourceDescription;

    bool isSameCamera(const CameraDevice& other) const { return uniqueID == other.uniqueID; }
    friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

Q_DECLARE_METATYPE(CameraDevice)
