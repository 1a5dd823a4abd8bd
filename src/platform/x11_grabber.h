#pragma once

#include "platform/screen_capture_service.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <expected>

class X11Connection;

// Reads pixels from the X server: rectangles of the root window through
// MIT-SHM when the server offers it (else xcb_get_image), and single windows.
// Any thread; pictures come back as ARGB32 with an opaque alpha channel.
class X11Grabber {
public:
    explicit X11Grabber(const X11Connection& connection);

    // `rect` and `display` are in root pixels; the rectangle is clipped to the
    // display first. Every failure is grabFailed, its detail saying why.
    std::expected<QImage, ScreenCaptureError> grab(const QRect& display, const QRect& rect) const;

    // The window's contents at its own size: its Composite pixmap while a
    // compositing manager redirects windows, else its rectangle of the root.
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t window) const;

    // Lets tests take the path without shared memory.
    void setSharedMemoryAllowed(bool allowed) { sharedMemoryAllowed_ = allowed; }
    bool sharedMemoryAvailable() const { return sharedMemory_; }

private:
    std::expected<QImage, ScreenCaptureError> read(uint32_t drawable, const QRect& rect, uint8_t depth) const;
    std::expected<QImage, ScreenCaptureError> readShared(uint32_t drawable, const QRect& rect, uint8_t depth) const;

    const X11Connection& connection_;
    bool sharedMemory_ = false;
    bool composite_ = false;
    bool sharedMemoryAllowed_ = true;
};
