#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <optional>

// The scrolling capture as the screenshot engine drives it: samples a region
// while the user scrolls, and stitches the samples into one tall picture.
class ScrollingCapturing {
public:
    virtual ~ScrollingCapturing() = default;

    // Starts sampling the region (points of its display, origin top-left).
    virtual void begin(const QRectF& region, uint32_t displayID) = 0;
    // Stops, and gives the stitched picture when anything was taken.
    virtual std::optional<QImage> finish() = 0;
};
