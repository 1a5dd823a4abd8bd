#pragma once

#include "platform/screen/screen_capture_service.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>

class QTimer;
class X11Connection;

// Reads pixels from the X server: rectangles of the root window through
// MIT-SHM when the server offers it (else xcb_get_image), and single windows.
// Any thread. A picture of a screen without alpha comes back as RGB32 (its
// unused byte set to 0xff, as QImage wants); one of a window with an alpha
// channel as ARGB32 premultiplied, as the server holds it. Either is a copy
// of the pixels and nothing more: no conversion runs on the grabbing thread.
//
// The shared-memory segment is kept from one grab to the next, sized for the
// largest display (or the largest grab), and given back once no grab has
// come for `kIdleRelease`: a burst of shots costs one segment, and its pages
// are already mapped when the server writes the next picture.
class X11Grabber {
public:
    static constexpr std::chrono::seconds kIdleRelease{20};

    explicit X11Grabber(const X11Connection& connection);
    ~X11Grabber();
    X11Grabber(const X11Grabber&) = delete;
    X11Grabber& operator=(const X11Grabber&) = delete;

    // `rect` and `display` are in root pixels; the rectangle is clipped to the
    // display first. Every failure is grabFailed, its detail saying why.
    std::expected<QImage, ScreenCaptureError> grab(const QRect& display, const QRect& rect) const;

    // The window's contents at its own size: its Composite pixmap while a
    // compositing manager redirects windows, else its rectangle of the root.
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t window) const;

    // Lets tests take the path without shared memory.
    void setSharedMemoryAllowed(bool allowed) { sharedMemoryAllowed_ = allowed; }
    bool sharedMemoryAvailable() const { return sharedMemory_; }
    // The size of the segment kept for the next grab; 0 when none is held.
    std::size_t keptSegmentBytes() const;
    // Gives the kept segment back now (also done on its own once idle).
    void releaseSegment() const;

private:
    class SharedSegment;

    std::expected<QImage, ScreenCaptureError> read(uint32_t drawable, const QRect& rect, uint8_t depth) const;
    std::expected<QImage, ScreenCaptureError> readShared(uint32_t drawable, const QRect& rect, uint8_t depth) const;

    const X11Connection& connection_;
    bool sharedMemory_ = false;
    bool composite_ = false;
    bool sharedMemoryAllowed_ = true;

    mutable std::mutex segmentMutex_;
    mutable std::unique_ptr<SharedSegment> segment_;
    // Lives on the thread that made the grabber; restarted by every shared grab.
    std::unique_ptr<QTimer> idleRelease_;
};
