#include "platform/x11_error_guard.h"

#include <QLoggingCategory>

#include <X11/Xlib.h>

#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcX11Errors, "com.renholt.tamsel.x11")

int logError(Display*, XErrorEvent* event) {
    qCWarning(lcX11Errors, "X error %d (request %d.%d) on resource 0x%lx", int(event->error_code),
              int(event->request_code), int(event->minor_code), event->resourceid);
    return 0;
}

}  // namespace

namespace X11ErrorGuard {

void installNonFatalHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Setting none installs Xlib's own handler and gives the one that was
        // set; setting that back gives Xlib's own, to compare with.
        const XErrorHandler current = XSetErrorHandler(nullptr);
        const XErrorHandler xlibDefault = XSetErrorHandler(current);
        if (current == xlibDefault) XSetErrorHandler(&logError);
    });
}

}  // namespace X11ErrorGuard
