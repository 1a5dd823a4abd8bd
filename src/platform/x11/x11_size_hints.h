#pragma once

#include <QSize>

class QWindow;

// ICCCM size hints of a toolkit window, on the toolkit's own X connection.
// Each call does nothing off the xcb platform or for a window without a
// native handle.
namespace X11SizeHints {

// Asks the window manager to keep the window's proportions at `aspect` when
// the user resizes it (the aspect fields of WM_NORMAL_HINTS); the other hints
// the toolkit wrote stay as they are.
void keepAspect(QWindow* window, QSize aspect);

// The aspect the window's WM_NORMAL_HINTS ask for; empty when none.
QSize aspect(QWindow* window);

}  // namespace X11SizeHints
