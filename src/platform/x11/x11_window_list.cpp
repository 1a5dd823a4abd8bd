/*
 * Lists the windows a user could pick for capture, front to back, and finds which of them has the
 * focus. The order comes from the window manager's stacking list, or from the root's children when
 * there is none; each window is then queried for geometry, names and state. Windows can close
 * between these round trips, so a missing reply skips the window instead of failing the list.
 * Finding the focus needs the finished list, because it answers only with a window in it.
 */
#include "platform/x11/x11_window_list.h"

#include "platform/x11/x11_connection.h"

#include <algorithm>

namespace {

// Looked up once per listing, so the loop over the windows does not repeat the name lookups.
struct Atoms {
    explicit Atoms(const X11Connection& c)
        : stacking(c.atom("_NET_CLIENT_LIST_STACKING", true)),
          netName(c.atom("_NET_WM_NAME", true)),
          utf8(c.atom("UTF8_STRING", true)),
          pid(c.atom("_NET_WM_PID", true)),
          state(c.atom("_NET_WM_STATE", true)),
          hidden(c.atom("_NET_WM_STATE_HIDDEN", true)),
          sticky(c.atom("_NET_WM_STATE_STICKY", true)),
          desktop(c.atom("_NET_WM_DESKTOP", true)),
          currentDesktop(c.atom("_NET_CURRENT_DESKTOP", true)),
          type(c.atom("_NET_WM_WINDOW_TYPE", true)),
          typeNormal(c.atom("_NET_WM_WINDOW_TYPE_NORMAL", true)),
          typeDialog(c.atom("_NET_WM_WINDOW_TYPE_DIALOG", true)) {}

    xcb_atom_t stacking, netName, utf8, pid, state, hidden, sticky, desktop, currentDesktop, type, typeNormal,
        typeDialog;
};

// None stands for an atom that was not found and never matches, even if the list holds a 0.
bool contains(const std::vector<uint32_t>& values, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

// Prefers the UTF-8 name and falls back to the older WM_NAME, whose STRING type is Latin-1. With
// neither, the title is empty.
QString title(const X11Connection& c, const Atoms& atoms, xcb_window_t window) {
    if (auto name = c.bytes(window, atoms.netName, atoms.utf8)) return QString::fromUtf8(*name);
    if (auto name = c.bytes(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)) return QString::fromLatin1(*name);
    return {};
}

// WM_CLASS holds two NUL-terminated strings, instance then class.
QString applicationName(const X11Connection& c, xcb_window_t window) {
    const auto value = c.bytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!value) return {};
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail, so part 1 is the class. A
    // value without a NUL has one part and gives an empty name.
    const QList<QByteArray> parts = value->split('\0');
    return parts.size() >= 2 ? QString::fromUtf8(parts.at(1)) : QString();
}

}  // namespace

// A window's geometry is relative to its parent, often the window manager's frame, so only the
// size is taken from it. The position comes from translating the window's (0, 0) to the root: a
// client at (4, 24) inside a borderless frame at (100, 50) lands at (104, 74). Empty when the
// window is gone.
std::optional<QRect> X11WindowList::rootGeometry(const X11Connection& connection, uint32_t window) {
    xcb_connection_t* c = connection.get();
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return std::nullopt;
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, connection.root(), 0, 0), nullptr));
    if (!origin) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::vector<ShareableWindow> X11WindowList::windows(const X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    const Atoms atoms(connection);

    std::vector<xcb_window_t> frontToBack;
    // EWMH stacks from bottom to top, so the list is reversed: A, B, C becomes C, B, A.
    if (auto stacking = connection.cardinals(connection.root(), atoms.stacking, XCB_ATOM_WINDOW); !stacking.empty()) {
        frontToBack.assign(stacking.rbegin(), stacking.rend());
    } else {
        // The server also returns children bottom to top, hence the same reversal below.
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            frontToBack.assign(std::make_reverse_iterator(children + count), std::make_reverse_iterator(children));
        }
    }

    const auto current = connection.cardinals(connection.root(), atoms.currentDesktop, XCB_ATOM_CARDINAL);
    std::vector<ShareableWindow> result;
    for (const xcb_window_t window : frontToBack) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
        // left out, as are unmapped ones. A mapped window with an unmapped ancestor stays in the
        // list but is not marked on screen below.
        if (!attributes || attributes->override_redirect || attributes->map_state == XCB_MAP_STATE_UNMAPPED) continue;
        const auto frame = rootGeometry(connection, window);
        if (!frame) continue;

        ShareableWindow entry;
        entry.windowID = window;
        entry.title = title(connection, atoms, window);
        entry.applicationName = applicationName(connection, window);
        if (const auto pid = connection.cardinals(window, atoms.pid, XCB_ATOM_CARDINAL); !pid.empty()) {
            entry.processID = pid.front();
        }
        entry.pixels = *frame;
        // Still in pixels; X11ScreenCapture::placeInPoints() later overwrites it with points.
        entry.frame = QRectF(*frame);

        const auto states = connection.cardinals(window, atoms.state, XCB_ATOM_ATOM);
        const auto desktop = connection.cardinals(window, atoms.desktop, XCB_ATOM_CARDINAL);
        // If the window or the root names no desktop, the window counts as being on the current
        // one. Otherwise a window on desktop 2 while 0 is current is off screen, unless it is on
        // all desktops or sticky.
        const bool onCurrentDesktop = desktop.empty() || current.empty() || desktop.front() == current.front() ||
                                      desktop.front() == 0xFFFFFFFFu || contains(states, atoms.sticky);
        entry.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !contains(states, atoms.hidden) &&
                         onCurrentDesktop;

        const auto types = connection.cardinals(window, atoms.type, XCB_ATOM_ATOM);
        // Types are listed in order of preference, so only the first decides. A window with no
        // type is ordinary and gets layer 0; docks, panels and the like get 1.
        const bool ordinary = types.empty() || types.front() == atoms.typeNormal || types.front() == atoms.typeDialog;
        entry.layer = ordinary ? 0 : 1;
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<uint32_t> X11WindowList::focusedWindow(const X11Connection& connection,
                                                     const std::vector<ShareableWindow>& listed) {
    const auto isListed = [&listed](uint32_t window) {
        return window != XCB_WINDOW_NONE &&
               std::ranges::any_of(listed, [window](const ShareableWindow& each) { return each.windowID == window; });
    };
    const xcb_atom_t active = connection.atom("_NET_ACTIVE_WINDOW", true);
    if (active != XCB_ATOM_NONE) {
        const std::vector<uint32_t> values = connection.cardinals(connection.root(), active, XCB_ATOM_WINDOW);
        // An active window that is not in the list is ignored, and the search goes on with the
        // input focus.
        if (!values.empty() && isListed(values.front())) return values.front();
    }
    xcb_connection_t* c = connection.get();
    const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus) return std::nullopt;
    // The focus may sit on a child of the listed window (or its frame's).
    for (xcb_window_t window = focus->focus; window != XCB_WINDOW_NONE && window != connection.root();) {
        if (isListed(window)) return window;
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        // Also ends the climb when the focus is the PointerRoot constant, which is no real window
        // and so has no tree to query.
        if (!tree) break;
        // Each step goes one level up, so focus in a nested input field reaches its listed
        // top-level window; arriving at the root means there was none.
        window = tree->parent;
    }
    return std::nullopt;
}
