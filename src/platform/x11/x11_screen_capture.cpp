/*
 * Answers capture requests by joining three helpers over one shared X connection: display and
 * window lists come from X11Displays and X11WindowList, pixels from the grabber. Listing works in
 * root pixels, and a second step converts window frames to points. Grabs look their target up
 * afresh, so an id that has gone since the listing gives an error.
 */
#include "platform/x11/x11_screen_capture.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_displays.h"
#include "platform/x11/x11_grabber.h"
#include "platform/x11/x11_window_list.h"

#include <QGuiApplication>

#include <algorithm>

std::expected<std::unique_ptr<X11ScreenCapture>, ScreenCaptureError> X11ScreenCapture::open(const QByteArray& display) {
    auto connection = X11Connection::open(display);
    if (!connection) return std::unexpected(connection.error());
    return std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture(std::move(*connection)));
}

// The grabber keeps a reference to the connection, so connection_ must stay declared before
// grabber_: it is then built first and destroyed last.
X11ScreenCapture::X11ScreenCapture(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)), grabber_(std::make_unique<X11Grabber>(*connection_)) {}

// Defined here because the header only forward-declares the two classes that the unique_ptrs
// delete.
X11ScreenCapture::~X11ScreenCapture() = default;

void X11ScreenCapture::setSharedMemoryAllowed(bool allowed) { grabber_->setSharedMemoryAllowed(allowed); }

std::expected<ShareableContent, ScreenCaptureError> X11ScreenCapture::shareableContent() {
    auto content = listShareable();
    if (content) placeInPoints(*content);
    return content;
}

std::expected<ShareableContent, ScreenCaptureError> X11ScreenCapture::listShareable() {
    // On a broken connection xcb replies are null, which could pass for a desktop without windows,
    // so the loss is reported before listing.
    if (xcb_connection_has_error(connection_->get())) {
        return std::unexpected(ScreenCaptureError::unavailable(QStringLiteral("the X connection was lost")));
    }
    ShareableContent content;
    content.monitors = X11Displays::monitors(*connection_);
    content.windows = X11WindowList::windows(*connection_);
    content.focusedWindowID = X11WindowList::focusedWindow(*connection_, content.windows);
    return content;
}

void X11ScreenCapture::placeInPoints(ShareableContent& content) const {
    // Reads Qt's screen list, which belongs to the GUI thread; that is why it is kept apart from
    // listShareable().
    const DisplayMap map(content.monitors, QGuiApplication::screens());
    for (ShareableWindow& window : content.windows) window.frame = map.toPoints(window.pixels);
}

std::expected<QImage, ScreenCaptureError> X11ScreenCapture::grab(uint32_t displayID, std::optional<QRect> pixels) {
    const auto monitors = X11Displays::monitors(*connection_);
    const auto display = std::find_if(monitors.begin(), monitors.end(),
                                      [displayID](const MonitorInfo& monitor) { return monitor.number == displayID; });
    if (display == monitors.end()) return std::unexpected(ScreenCaptureError::noDisplay());
    const QRect whole = display->pixels;
    // The caller's rectangle counts from the display's own corner: (10, 20) on a display at (1920,
    // 0) becomes (1930, 20) of the root. A rectangle partly outside passes the next test and is
    // clipped by the grabber; one wholly outside is an error.
    const QRect wanted = pixels ? pixels->translated(whole.topLeft()) : whole;
    if (wanted.intersected(whole).isEmpty()) return std::unexpected(ScreenCaptureError::emptyRegion());
    return grabber_->grab(whole, wanted);
}

std::expected<QImage, ScreenCaptureError> X11ScreenCapture::grabWindow(uint32_t windowID) {
    // The geometry itself is not used; a missing reply means that no such window exists.
    if (!X11WindowList::rootGeometry(*connection_, windowID)) return std::unexpected(ScreenCaptureError::noWindow());
    return grabber_->grabWindow(windowID);
}
