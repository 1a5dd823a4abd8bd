#pragma once

#include "camera/devices/camera_device.h"
#include "camera/devices/capture_capabilities.h"
#include "media/gstreamer/video_format.h"

#include <optional>

namespace CameraFormatChoice {

// The format the camera runs in: most pixels, then the highest frame rate,
// then the earliest. Nothing for a camera without formats.
std::optional<VideoFormat> bestFormat(const CameraDevice& camera);

// The camera's capabilities: the size of the first format with the most
// pixels, the highest frame rate of any format, and its flash.
CaptureCapabilities inspect(const CameraDevice& camera);

}  // namespace CameraFormatChoice
