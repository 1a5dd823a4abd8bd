#pragma once

// Xlib's default error handler ends the process. Libraries that talk to the X
// server through Xlib on connections of their own (GStreamer's ximagesrc)
// then take us down when a window they read goes away.
namespace X11ErrorGuard {

// When Xlib would still exit on an X error, installs a handler that logs the
// error instead; a handler someone else set (the toolkit's) is kept. Main
// thread; does nothing after the first call.
void installNonFatalHandler();

}  // namespace X11ErrorGuard
