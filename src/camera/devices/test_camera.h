#pragma once

#include "camera/devices/camera_device.h"

#include <QString>

#include <optional>

// The test camera: when ORLUNE_TEST_CAMERA holds a GStreamer source
// description (e.g. "videotestsrc is-live=true pattern=ball"), one more
// external camera named "Test Camera" runs it. Its formats are read from the
// description's caps; a description that fixes no size runs at 1280 × 720,
// 30 frames per second.
namespace TestCamera {

inline constexpr char kEnvironmentVariable[] = "ORLUNE_TEST_CAMERA";

std::optional<CameraDevice> fromEnvironment();
std::optional<CameraDevice> fromDescription(const QString& description);

}  // namespace TestCamera
