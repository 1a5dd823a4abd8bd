/*
 * Reads and rewrites WM_NORMAL_HINTS through the connection Qt already holds. Both functions wait
 * for a server reply, and setting is a read, change and write of the whole property.
 */
#include "platform/x11/x11_size_hints.h"

#include "platform/x11/x11_connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb_icccm.h>

namespace {

xcb_connection_t* toolkitConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

namespace X11SizeHints {

void keepAspect(QWindow* window, QSize aspect) {
    xcb_connection_t* connection = toolkitConnection();
    // handle() is tested before winId() is called, since winId() would create the native window as
    // a side effect.
    if (!connection || !window || !window->handle() || aspect.isEmpty()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_size_hints_t hints{};
    // Setting replaces the whole property, so the current hints are fetched first to keep size
    // limits and the like. If there are none, the write starts from a blank set.
    if (!xcb_icccm_get_wm_normal_hints_reply(connection, xcb_icccm_get_wm_normal_hints(connection, id), &hints,
                                             nullptr)) {
        hints = {};
    }
    // Equal minimum and maximum pin the ratio: an aspect of 16x9 sets both to 16/9.
    xcb_icccm_size_hints_set_aspect(&hints, aspect.width(), aspect.height(), aspect.width(), aspect.height());
    xcb_icccm_set_wm_normal_hints(connection, id, &hints);
    xcb_flush(connection);
}

QSize aspect(QWindow* window) {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || !window || !window->handle()) return {};
    xcb_size_hints_t hints{};
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (!xcb_icccm_get_wm_normal_hints_reply(connection, xcb_icccm_get_wm_normal_hints(connection, id), &hints,
                                             nullptr)) {
        return {};
    }
    if (!(hints.flags & XCB_ICCCM_SIZE_HINT_P_ASPECT)) return {};
    // The minimum is enough here, as keepAspect() writes the same pair to both.
    return {hints.min_aspect_num, hints.min_aspect_den};
}

}  // namespace X11SizeHints
