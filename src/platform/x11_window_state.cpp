/*
 * Changes a window's state over the toolkit's own X connection, along one of two paths chosen by
 * whether the window is mapped. The helpers wrap the xcb requests for looking up atoms, reading
 * the map state or an atom list, and messaging the root. Questions wait for their replies, while
 * the changes are only queued and go out with the flush at the end.
 */
#include "platform/x11_window_state.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    // The 0 (only_if_exists) lets the server create an unknown name, so a missing atom means that
    // the request failed.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool isMapped(xcb_connection_t* connection, xcb_window_t window) {
    const auto cookie = xcb_get_window_attributes(connection, window);
    const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr));
    // A mapped window with an unmapped ancestor counts as mapped too; a failed request counts as
    // unmapped.
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    // A property that is not set comes back with no type and format 0, and so gives an empty list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 atoms.
    return std::vector<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                const std::array<uint32_t, 4>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // The window manager is the client that selects substructure redirection on the root, so this
    // mask reaches it. `message.window` says which window is meant.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void X11WindowState::keepAboveOnAllDesktops(QWindow* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window if there is none yet, so there is an id to set properties
    // on before the window is shown.
    const auto id = static_cast<xcb_window_t>(window->winId());

    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t above = internAtom(connection, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;

    if (!isMapped(connection, id)) {
        // Merged with what is there: the toolkit keeps its own states in the same list.
        std::vector<xcb_atom_t> states = atomsOf(connection, id, state);
        // A list that holds only sticky gains above; running this again adds nothing.
        for (const xcb_atom_t wanted : {above, sticky})
            if (std::find(states.begin(), states.end(), wanted) == states.end()) states.push_back(wanted);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    } else {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (!screen) return;
        constexpr uint32_t kAdd = 1;
        constexpr uint32_t kFromApplication = 1;
        // One message carries two states: the action, the first state, the second, then who asks.
        sendToRoot(connection, screen->root, id, state, {kAdd, above, sticky, kFromApplication});
        sendToRoot(connection, screen->root, id, desktop, {kAllDesktops, kFromApplication, 0, 0});
    }
    xcb_flush(connection);
}
