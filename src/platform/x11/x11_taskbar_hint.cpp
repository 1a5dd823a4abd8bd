/*
 * Builds a single EWMH client message and sends it to the root window over Qt's own connection.
 * The two atoms are looked up on each call, which costs a round trip apiece; the message itself is
 * sent without waiting for an answer.
 */
#include "platform/x11/x11_taskbar_hint.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name, std::size_t length) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(length), name);
    // xcb replies are allocated with malloc, hence the free() deleter. The 0 in the request
    // creates an unknown atom, so None comes from a failed reply.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

void X11TaskbarHint::setSkipTaskbar(QWindow* window, bool skip) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // A request for a hidden window is dropped and not remembered, so the call has to come after
    // the window is shown.
    if (!x11 || !x11->connection() || !window->isVisible()) return;
    xcb_connection_t* connection = x11->connection();

    static constexpr char kState[] = "_NET_WM_STATE";
    static constexpr char kSkipTaskbar[] = "_NET_WM_STATE_SKIP_TASKBAR";
    // xcb takes a length without the terminating NUL: sizeof is 14 for this 13-character name.
    const xcb_atom_t state = internAtom(connection, kState, sizeof kState - 1);
    const xcb_atom_t skipTaskbar = internAtom(connection, kSkipTaskbar, sizeof kSkipTaskbar - 1);
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;

    // The EWMH way to change the state of a mapped window: a client message to the root.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = state;
    message.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    // One message can carry two states; the 0 in the next field says there is no second.
    message.data.data32[1] = skipTaskbar;
    message.data.data32[2] = 0;
    message.data.data32[3] = 1;  // from a normal application
    // The window manager listens on the root with the redirect mask, so this event mask is what
    // gets the message to it rather than to the window.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}
