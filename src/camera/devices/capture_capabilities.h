#pragma once

#include <QMetaType>

#include <cstdint>

// What the camera in use can do: the size of its largest format, its highest
// frame rate (possibly of another format) and whether it has a flash. All
// zero until a camera is chosen.
struct CaptureCapabilities {
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;
    double maxFrameRate = 0.0;
    bool hasFlash = false;

    friend bool operator==(const CaptureCapabilities&, const CaptureCapabilities&) = default;
};

Q_DECLARE_METATYPE(CaptureCapabilities)
