#pragma once

#include "platform/screen/screen_capture_service.h"

#include <QByteArray>

#include <memory>

class X11Connection;
class X11Grabber;

// The screen-capture service of an X11 session, on a connection of its own.
class X11ScreenCapture final : public ScreenCaptureService {
public:
    static std::expected<std::unique_ptr<X11ScreenCapture>, ScreenCaptureError> open(const QByteArray& display = {});
    ~X11ScreenCapture() override;

    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override;
    // The server's round trips, any thread; the frames in points are placeInPoints()'s.
    std::expected<ShareableContent, ScreenCaptureError> listShareable() override;
    void placeInPoints(ShareableContent& content) const override;
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override;
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) override;

    // Lets tests take the path without shared memory.
    void setSharedMemoryAllowed(bool allowed);

private:
    explicit X11ScreenCapture(std::unique_ptr<X11Connection> connection);

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Grabber> grabber_;
};
