#pragma once

#include "platform/screen/screen_capture_service.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// Replies and events XCB hands over are malloc'ed: they are freed with free().
struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// A connection of our own to the X server, apart from the toolkit's, so that
// screen queries and grabs can run on any thread (XCB serialises requests
// itself) without ever waiting on the event loop. Closed with the object.
class X11Connection {
public:
    // Connects to $DISPLAY (or `display` when given). The error is
    // `unavailable`, its detail a sentence naming the display.
    static std::expected<std::unique_ptr<X11Connection>, ScreenCaptureError> open(const QByteArray& display = {});

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }

    // The atom of `name`; XCB_ATOM_NONE when it cannot be had.
    xcb_atom_t atom(const char* name, bool onlyIfExists = false) const;
    QString atomName(xcb_atom_t atom) const;

    // A property's values; empty when the window has none of that type.
    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    std::optional<QByteArray> bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;

    // Whether a compositing manager holds the _NET_WM_CM_S<n> selection of
    // our screen, so windows are redirected and translucency is real.
    bool compositorActive() const;
    // Whether a window manager declares itself (_NET_SUPPORTING_WM_CHECK).
    bool windowManagerActive() const;

private:
    X11Connection(xcb_connection_t* connection, const xcb_screen_t* screen, int screenNumber)
        : connection_(connection), screen_(screen), screenNumber_(screenNumber) {}

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_;
    int screenNumber_;
};
