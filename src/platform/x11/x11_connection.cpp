/*
 * Opens an XCB connection, settles on its default screen and answers questions about atoms,
 * properties, the compositor and the window manager. Each query is a blocking round trip whose
 * reply is owned by an XcbReply. No error pointer is passed, so a failed request shows up as a
 * null reply and is turned into an empty result. compositorActive() and windowManagerActive()
 * build on atom() and treat a missing atom as a plain no.
 */
#include "platform/x11/x11_connection.h"

#include <cstring>

std::expected<std::unique_ptr<X11Connection>, ScreenCaptureError> X11Connection::open(const QByteArray& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    const QString name = display.isEmpty() ? qEnvironmentVariable("DISPLAY") : QString::fromLocal8Bit(display);
    // On failure xcb_connect() returns an object in an error state rather than null, and that
    // object still has to be released with xcb_disconnect().
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return std::unexpected(
            ScreenCaptureError::unavailable(QStringLiteral("Could not connect to the X display “%1”.").arg(name)));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screens can only be reached by stepping: for display ":0.1" screenNumber is 1 and the
    // iterator advances once. Running out of screens leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem || !screens.data) {
        xcb_disconnect(connection);
        return std::unexpected(
            ScreenCaptureError::unavailable(QStringLiteral("The X display “%1” has no screen.").arg(name)));
    }
    // The constructor is private, out of reach of std::make_unique. The screen pointer refers to
    // setup data owned by the connection and is valid until xcb_disconnect().
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data, screenNumber));
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

xcb_atom_t X11Connection::atom(const char* name, bool onlyIfExists) const {
    const auto cookie =
        xcb_intern_atom(connection_, onlyIfExists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QString X11Connection::atomName(xcb_atom_t atom) const {
    if (atom == XCB_ATOM_NONE) return {};
    const XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) return {};
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

std::vector<uint32_t> X11Connection::cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    if (property == XCB_ATOM_NONE) return {};
    // The length counts 4-byte units, so 1 << 16 reads at most 262144 bytes; a longer property is
    // cut there.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16), nullptr));
    // A missing property comes back with type none and format 0, and a property of another type
    // with its real type; both end here.
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

std::optional<QByteArray> X11Connection::bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16), nullptr));
    // A property that exists but holds nothing passes this test and gives an empty array, distinct
    // from nullopt.
    if (!reply || reply->type != type || reply->format != 8) return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool X11Connection::compositorActive() const {
    // Screen 0 gives "_NET_WM_CM_S0".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber_);
    const xcb_atom_t selection = atom(name.constData(), true);
    if (selection == XCB_ATOM_NONE) return false;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool X11Connection::windowManagerActive() const {
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK", true);
    const auto onRoot = cardinals(root(), check, XCB_ATOM_WINDOW);
    if (onRoot.empty() || onRoot.front() == XCB_WINDOW_NONE) return false;
    // A stale property left by a window manager that has gone names a window
    // that no longer points at itself.
    const auto onChild = cardinals(onRoot.front(), check, XCB_ATOM_WINDOW);
    // If the named window is already destroyed, the request fails and onChild is empty, which also
    // counts as no window manager.
    return !onChild.empty() && onChild.front() == onRoot.front();
}
