#pragma once

class QWindow;

// Asks the X11 window manager to keep a window above ordinary windows and on
// every desktop: _NET_WM_STATE_ABOVE and _NET_WM_STATE_STICKY, and
// _NET_WM_DESKTOP 0xFFFFFFFF (all desktops). A window not yet mapped gets the
// properties themselves, which the window manager reads when it maps the
// window; a mapped one is asked through client messages to the root window, as
// EWMH wants. Does nothing on other platforms.
namespace X11WindowState {
void keepAboveOnAllDesktops(QWindow* window);
}
