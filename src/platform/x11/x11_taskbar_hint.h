#pragma once

class QWindow;

// Asks the X11 window manager to keep a window out of (or put it back into)
// the taskbar, through _NET_WM_STATE_SKIP_TASKBAR. Does nothing on other
// platforms and for windows that are not mapped yet.
namespace X11TaskbarHint {
void setSkipTaskbar(QWindow* window, bool skip);
}
