#pragma once

#include "platform/screen/display_map.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

// One top-level window as the screen-capture service lists it.
struct ShareableWindow {
    uint32_t windowID = 0;
    QString title;                      // empty when it has none
    QString applicationName;            // empty when no application is known
    std::optional<qint64> processID;    // when the window names its process
    QRect pixels;                       // its frame in desktop pixels
    QRectF frame;                       // the same frame in points
    bool onScreen = false;              // shown now, on the current desktop
    int layer = 0;                      // 0 for ordinary windows and dialogs

    friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

// What can be captured: the monitors, and the windows front to back.
struct ShareableContent {
    std::vector<MonitorInfo> monitors;
    std::vector<ShareableWindow> windows;
    // The window that has the keyboard focus, when it is one of `windows`.
    std::optional<uint32_t> focusedWindowID;
};

// Why the screen could not be listed or grabbed.
class ScreenCaptureError {
public:
    enum class Kind {
        unavailable,  // no display server to capture from (detail: why)
        noDisplay,    // no display has that number
        noWindow,     // no window has that number, or it is not shown
        emptyRegion,  // the rectangle lies outside its display
        grabFailed,   // the server refused the picture (detail: its words)
        cancelled,    // the user dismissed the desktop's dialog: nothing to report
        windowsNeedX11,  // window shots in a session that lists no windows (Wayland)
        noWindowPicker,  // the desktop could not let the user pick a window (detail: its words)
    };

    static ScreenCaptureError unavailable(QString detail) { return {Kind::unavailable, std::move(detail)}; }
    static ScreenCaptureError noDisplay() { return {Kind::noDisplay, {}}; }
    static ScreenCaptureError noWindow() { return {Kind::noWindow, {}}; }
    static ScreenCaptureError emptyRegion() { return {Kind::emptyRegion, {}}; }
    static ScreenCaptureError grabFailed(QString detail) { return {Kind::grabFailed, std::move(detail)}; }
    static ScreenCaptureError cancelled() { return {Kind::cancelled, {}}; }
    static ScreenCaptureError windowsNeedX11() { return {Kind::windowsNeedX11, {}}; }
    static ScreenCaptureError noWindowPicker(QString detail) { return {Kind::noWindowPicker, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const ScreenCaptureError&, const ScreenCaptureError&) = default;

private:
    ScreenCaptureError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};

// The screen as the capture engines see it. A test replaces it with a fake
// serving synthetic pictures.
class ScreenCaptureService {
public:
    virtual ~ScreenCaptureService() = default;

    // The monitors and the on-screen windows (front to back). Main thread:
    // window frames in points come from the toolkit's screens.
    virtual std::expected<ShareableContent, ScreenCaptureError> shareableContent() = 0;

    // The same listing taken on any thread, for a caller that keeps the main
    // thread free of the display server's round trips: what needs the
    // toolkit's screens (the window frames in points) is left to
    // placeInPoints(), on the main thread. By default the whole listing, for
    // a service whose listing reads no toolkit screen.
    virtual std::expected<ShareableContent, ScreenCaptureError> listShareable() { return shareableContent(); }
    // Main thread: completes a listing of listShareable().
    virtual void placeInPoints(ShareableContent& content) const { (void)content; }

    // A rectangle of one display in its own pixels (origin at its top-left
    // corner), clipped to the display first; the whole display without one.
    // Any thread.
    virtual std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) = 0;

    // One window at its own pixel size. Any thread.
    virtual std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) = 0;

    // Whether the listing holds the windows at all; a Wayland session keeps
    // them from its clients.
    virtual bool listsWindows() const { return true; }
    // For a service that lists no windows: whether grabWindow() lets the
    // user pick the window on the desktop (any number will do).
    virtual bool picksWindowsItself() const { return false; }
    // Why a window shot cannot be taken in this session; none while it may
    // be. Any thread, never waits.
    virtual std::optional<ScreenCaptureError> windowShotsUnavailable() const {
        if (listsWindows() || picksWindowsItself()) return std::nullopt;
        return ScreenCaptureError::windowsNeedX11();
    }

    // For an application that is ending: a grab waiting for the desktop's
    // answer (and every later one) gives up at once instead of waiting out
    // its limit. Any thread.
    virtual void abandonWaits() {}
};
