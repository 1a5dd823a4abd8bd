#pragma once

#include "platform/screen/screen_capture_service.h"

#include <vector>

class X11Connection;

// The top-level windows of an X server, front to back: the window manager's
// _NET_CLIENT_LIST_STACKING reversed, else the root's children from the top.
// Override-redirect and unmapped windows are left out. Frames are in pixels;
// `frame` (points) is left for the caller, who knows the screens.
namespace X11WindowList {

std::vector<ShareableWindow> windows(const X11Connection& connection);

// The listed window that has the focus: the window manager's active window
// (_NET_ACTIVE_WINDOW), else the one holding the input focus or one of its
// ancestors; none when the focus is on no listed window.
std::optional<uint32_t> focusedWindow(const X11Connection& connection, const std::vector<ShareableWindow>& listed);

// The window's outer rectangle in root pixels, when it still exists.
std::optional<QRect> rootGeometry(const X11Connection& connection, uint32_t window);

}  // namespace X11WindowList
