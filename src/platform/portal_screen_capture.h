#pragma once

#include "platform/screen_capture_service.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>
#include <mutex>

class BlockingPortal;

// The screen-capture service of a Wayland session, through the desktop's
// Screenshot portal (non-interactive): each grab asks for a picture of the
// whole desktop, reads the portal's PNG, removes that file and cuts the
// display or region out of it, as the X11 service would grab it. A client of
// a Wayland session lists no windows, so window shots are not offered.
// Grabs wait for the portal on any thread, the main one included; the
// portal's answers arrive on its own thread ("orlune.screen.portal").
class PortalScreenCapture final : public ScreenCaptureService {
public:
    // The monitors are those of the toolkit's screens; make it on the main thread.
    explicit PortalScreenCapture(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalScreenCapture() override;

    // Whether the portal on `bus` serves screenshots (its version is read,
    // which starts an activatable portal). Blocks for at most `limit`.
    static bool answers(const QDBusConnection& bus, std::chrono::milliseconds limit = std::chrono::seconds(3));

    // Main thread: the monitors are read again from the toolkit's screens.
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override;
    // Any thread: the monitors as last read.
    std::expected<ShareableContent, ScreenCaptureError> listShareable() override;
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override;
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) override;
    bool listsWindows() const override { return false; }

    // The display `displayID` (optionally a rectangle of it, in its own
    // pixels) cut from a picture of the whole desktop spanning `monitors`.
    // A picture at another scale than the monitors' pixels is cut in proportion.
    static std::expected<QImage, ScreenCaptureError> cut(const QImage& desktop, const std::vector<MonitorInfo>& monitors,
                                                         uint32_t displayID, std::optional<QRect> pixels);

    // How long a grab waits for the portal.
    static constexpr std::chrono::seconds kAnswerLimit{20};

private:
    std::vector<MonitorInfo> monitors() const;
    std::expected<QImage, ScreenCaptureError> desktopPicture();

    std::unique_ptr<BlockingPortal> portal_;
    mutable std::mutex monitorsMutex_;
    std::vector<MonitorInfo> monitors_;  // guarded by monitorsMutex_
};
