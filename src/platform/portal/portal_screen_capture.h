#pragma once

#include "platform/portal/portal_request.h"
#include "platform/screen/screen_capture_service.h"

#include <QDBusConnection>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

class BlockingPortal;

// The screen-capture service of a Wayland session, through the desktop's
// Screenshot portal (non-interactive): each grab asks for a picture of the
// whole desktop, reads the portal's PNG, removes that file and cuts the
// display or region out of it, as the X11 service would grab it. A client of
// a Wayland session lists no windows, so window shots are not offered.
// Whether the portal serves screenshots is asked at once, without waiting:
// until that is known the monitors are listed, and once the portal is known
// not to answer every request is unavailable. Grabs wait for the portal
// (keep them off the main thread); its answers arrive on its own thread
// ("orlune.screen.portal").
class PortalScreenCapture final : public ScreenCaptureService {
public:
    // The monitors are those of the toolkit's screens; make it on the main thread.
    explicit PortalScreenCapture(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalScreenCapture() override;

    // Whether the portal serves screenshots (its version is read, which
    // starts an activatable portal); blocks until that is known, at most
    // about kPresenceLimit. Not on the main thread.
    bool answers() const;

    // Main thread: the monitors are read again from the toolkit's screens.
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override;
    // Any thread: the monitors as last read.
    std::expected<ShareableContent, ScreenCaptureError> listShareable() override;
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override;
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) override;
    bool listsWindows() const override { return false; }
    // Where the portal offers its interactive mode (version 2 on): the
    // desktop lets the user pick the window, and grabWindow() takes any
    // number. Asks without waiting: false while that is not known, and once
    // the desktop failed to let the user pick one (a backend without a
    // window picker answers so however new the portal is).
    bool picksWindowsItself() const override;
    // Windows need X11 where the portal has no interactive mode; the
    // desktop's failure to pick one once it did. None while unknown.
    std::optional<ScreenCaptureError> windowShotsUnavailable() const override;
    void abandonWaits() override;

    // The display `displayID` (optionally a rectangle of it, in its own
    // pixels) cut from a picture of the whole desktop spanning `monitors`.
    // A picture at another scale than the monitors' pixels is cut in proportion.
    static std::expected<QImage, ScreenCaptureError> cut(const QImage& desktop, const std::vector<MonitorInfo>& monitors,
                                                         uint32_t displayID, std::optional<QRect> pixels);

    // How long a grab waits for the portal.
    static constexpr std::chrono::seconds kAnswerLimit{20};
    // How long the portal has to say it serves screenshots.
    static constexpr std::chrono::seconds kPresenceLimit{3};

private:
    std::vector<MonitorInfo> monitors() const;
    // The portal's answer to a Screenshot request.
    PortalRequest::Result ask(bool interactive);
    // Reads the picture the answer names, and removes its file.
    static std::expected<QImage, ScreenCaptureError> pictureOf(const QVariantMap& answer);

    std::unique_ptr<BlockingPortal> portal_;
    std::shared_future<uint> served_;  // the Screenshot interface's version; 0: not served
    mutable std::mutex pickerMutex_;
    std::optional<ScreenCaptureError> pickerFailure_;  // guarded by pickerMutex_
    mutable std::mutex monitorsMutex_;
    std::vector<MonitorInfo> monitors_;  // guarded by monitorsMutex_
};
