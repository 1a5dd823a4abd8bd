#pragma once

class QWindow;

// EWMH hints for floating panels, on the toolkit's own X connection. Each
// call does nothing off the xcb platform or for a window without a native
// handle.
namespace X11WindowHints {

struct PanelStates {
    bool above = false;        // _NET_WM_STATE_ABOVE
    bool allDesktops = false;  // _NET_WM_STATE_STICKY and _NET_WM_DESKTOP 0xFFFFFFFF
    bool skipCycling = false;  // _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER
};

// For a window that is not mapped yet: writes the states as properties,
// which the window manager reads when the window is mapped. The toolkit
// keeps states it finds there when it maps the window.
void prepareUnmapped(QWindow* window, const PanelStates& states);

// For a mapped window: asks the window manager to add or remove
// _NET_WM_STATE_ABOVE through a client message to the root, without
// re-mapping the window.
void setAbove(QWindow* window, bool above);

// Whether a compositing manager owns _NET_WM_CM_S<n> for the window's screen.
bool compositorActive();

// Whether a window manager answers (_NET_SUPPORTING_WM_CHECK).
bool windowManagerActive();

}  // namespace X11WindowHints
