/*
 * Boils a camera's format list down to one running format or a summary of limits, in a single pass
 * each.
 */
#include "camera/devices/camera_format_choice.h"

#include <algorithm>

namespace CameraFormatChoice {

std::optional<VideoFormat> bestFormat(const CameraDevice& camera) {
    if (camera.formats.empty()) return std::nullopt;
    const VideoFormat* best = &camera.formats.front();
    for (const VideoFormat& candidate : camera.formats) {
        // Both comparisons are strict, so a full tie keeps the earlier format.
        if (candidate.pixelCount() > best->pixelCount() ||
            (candidate.pixelCount() == best->pixelCount() && candidate.maxFrameRate() > best->maxFrameRate()))
            best = &candidate;
    }
    return *best;
}

CaptureCapabilities inspect(const CameraDevice& camera) {
    CaptureCapabilities capabilities;
    capabilities.hasFlash = camera.hasFlash;
    qint64 largest = -1;
    for (const VideoFormat& format : camera.formats) {
        if (format.pixelCount() > largest) {
            largest = format.pixelCount();
            capabilities.maxWidth = format.width;
            capabilities.maxHeight = format.height;
        }
        // Taken apart from the size: 3840x2160 at 30 plus 1280x720 at 60 gives 3840x2160 and 60, a
        // pair no single format need offer.
        capabilities.maxFrameRate = std::max(capabilities.maxFrameRate, format.maxFrameRate());
    }
    return capabilities;
}

}  // namespace CameraFormatChoice
