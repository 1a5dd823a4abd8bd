/*
 * Asks the server for its RandR version and then for its monitors, and turns each one into a
 * MonitorInfo. Any step that fails or finds nothing falls back to a single primary entry covering
 * the root window, so the result is never empty.
 */
#include "platform/x11/x11_displays.h"

#include "platform/x11/x11_connection.h"

#include <xcb/randr.h>

std::vector<MonitorInfo> X11Displays::monitors(const X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    const xcb_screen_t& screen = connection.screen();
    const MonitorInfo wholeRoot{0, {}, QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels), true};

    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (!extension || !extension->present) return {wholeRoot};
    const XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // An answer of 1.4 falls back here, while 1.5, 1.6 or 2.0 goes on to ask for monitors.
    if (!version || (version->major_version == 1 && version->minor_version < 5)) return {wholeRoot};

    // The final 1 asks for active monitors only.
    const XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection.root(), 1), nullptr));
    if (!reply) return {wholeRoot};
    std::vector<MonitorInfo> result;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        result.push_back({info.name, connection.atomName(info.name), QRect(info.x, info.y, info.width, info.height),
                          info.primary != 0});
    }
    if (result.empty()) return {wholeRoot};
    return result;
}
