/*
 * Sets and queries window manager state over Qt's X connection. Before mapping, the states are
 * written straight into the window's properties; after mapping, the window manager owns them and
 * has to be asked by message. The two queries report whether a compositing manager or a window
 * manager has announced itself. Helpers signal failure with null or None, which the callers test
 * or pass over.
 */
#include "platform/x11/x11_window_hints.h"

#include "platform/x11/x11_connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Null stands for "not on X11" and makes the callers return early. The connection belongs to Qt
// and must not be closed here.
xcb_connection_t* toolkitConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Creates the atom if the server does not know it yet, so None means that the request failed. Each
// call is a round trip.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Takes the first screen of the connection's setup data, which needs no round trip.
xcb_window_t rootOf(xcb_connection_t* connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// A manager announces itself by owning a selection; the server clears the owner when that client
// goes away, so the answer follows the manager's lifetime.
bool selectionOwned(xcb_connection_t* connection, const QByteArray& name) {
    const xcb_atom_t selection = atom(connection, name.constData());
    if (selection == XCB_ATOM_NONE) return false;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace

void X11WindowHints::prepareUnmapped(QWindow* window, const PanelStates& states) {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || !window || !window->handle()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t stateAtom = atom(connection, "_NET_WM_STATE");

    // Flags only add states: one that is false leaves a state already in the property where it is.
    std::vector<xcb_atom_t> wanted;
    if (states.above) wanted.push_back(atom(connection, "_NET_WM_STATE_ABOVE"));
    if (states.allDesktops) wanted.push_back(atom(connection, "_NET_WM_STATE_STICKY"));
    if (states.skipCycling) {
        wanted.push_back(atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"));
        wanted.push_back(atom(connection, "_NET_WM_STATE_SKIP_PAGER"));
    }
    // Keep what is there already (the toolkit's own states).
    const XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, stateAtom, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> atoms;
    // A window without the property gives type None here, and the merged list then starts empty.
    if (current && current->type == XCB_ATOM_ATOM && current->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        // The length is in bytes and an atom takes 4 of them: 8 bytes are 2 atoms.
        atoms.assign(data, data + xcb_get_property_value_length(current.get()) / 4);
    }
    for (const xcb_atom_t state : wanted) {
        // Leaves out atoms that could not be looked up and states already present, so preparing a
        // window twice adds nothing the second time.
        if (state != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), state) == atoms.end()) {
            atoms.push_back(state);
        }
    }
    // Replace mode discards the old value, which is why the existing atoms were merged in above.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, stateAtom, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    if (states.allDesktops) {
        // EWMH's value for "on all desktops". X11WindowList::windows() accepts either this or the
        // sticky state as being on the current desktop.
        const uint32_t everyDesktop = 0xFFFFFFFFu;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    }
    xcb_flush(connection);
}

void X11WindowHints::setAbove(QWindow* window, bool above) {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || !window || !window->handle()) return;
    // xcb_send_event copies a full 32-byte event, so the fields not set below must be zero.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    message.data.data32[1] = atom(connection, "_NET_WM_STATE_ABOVE");
    message.data.data32[2] = 0;
    message.data.data32[3] = 1;  // from a normal application
    // Sent to the root with the substructure masks, where the window manager picks it up. The
    // property changes only once the manager acts on it, not when this returns.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

bool X11WindowHints::compositorActive() {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection) return false;
    int screen = 0;
    // The screen number follows the last dot: ":0.1" asks for _NET_WM_CM_S1, while ":0" has no dot
    // and keeps screen 0.
    if (const QByteArray display = qgetenv("DISPLAY"); display.contains('.')) {
        screen = display.mid(display.lastIndexOf('.') + 1).toInt();
    }
    return selectionOwned(connection, "_NET_WM_CM_S" + QByteArray::number(screen));
}

bool X11WindowHints::windowManagerActive() {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection) return false;
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, rootOf(connection), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // One window id takes 4 bytes, so an empty value counts as no manager; an absent property
    // already fails the type test.
    return reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply.get()) >= 4;
}
