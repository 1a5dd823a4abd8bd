#pragma once

#include <cstdint>
#include <functional>

// Xlib's default error handler ends the process. Libraries that talk to the X
// server through Xlib on connections of their own (GStreamer's ximagesrc)
// then take us down when a window they read goes away; with a handler that
// does not exit, they go on failing quietly. This guard keeps the process
// alive and tells whoever watches a window that requests on it failed.
namespace X11ErrorGuard {

// Installs (once) a handler that reports errors to the watchers below and
// passes them on to the handler that was set before, unless that was Xlib's
// fatal one; then it only logs them. Main thread.
void installNonFatalHandler();

// While it lives, `onError` hears of every X error on `resource` (a window
// that went away), on the thread whose request failed. It must only take
// note: no Xlib call.
class Watch {
public:
    Watch(uint32_t resource, std::function<void()> onError);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    std::uint64_t id_;
};

}  // namespace X11ErrorGuard
