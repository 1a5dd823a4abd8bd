/*
 * Routes each X error to the callbacks registered for its resource, then to the earlier handler
 * or, without one, to the log. Watch objects add and remove their entries in one table, which
 * onError() walks under the same mutex.
 */
#include "platform/x11_error_guard.h"

#include <QLoggingCategory>

#include <X11/Xlib.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcX11Errors, "com.renholt.tamsel.x11")

struct Watchers {
    std::mutex mutex;
    std::uint64_t nextID = 1;
    // Keyed by a running number, not by the resource, so that two watches on one window stay
    // separate.
    std::map<std::uint64_t, std::pair<unsigned long, std::function<void()>>> byID;  // guarded by mutex
};

Watchers& watchers() {
    static Watchers instance;
    return instance;
}

XErrorHandler previousHandler = nullptr;  // set once, before our handler can run

int onError(Display* display, XErrorEvent* event) {
    {
        Watchers& all = watchers();
        // Held while the callbacks run: one that creates or destroys a Watch would deadlock.
        std::lock_guard lock(all.mutex);
        for (const auto& [id, watch] : all.byID) {
            if (watch.first == event->resourceid && watch.second) watch.second();
        }
    }
    if (previousHandler) return previousHandler(display, event);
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
        // Null stands for Xlib's own handler, which would end the process if onError() passed the
        // error on to it.
        previousHandler = current == xlibDefault ? nullptr : current;
        XSetErrorHandler(&onError);
    });
}

Watch::Watch(uint32_t resource, std::function<void()> onError) {
    Watchers& all = watchers();
    std::lock_guard lock(all.mutex);
    id_ = all.nextID++;
    all.byID.emplace(id_, std::make_pair(static_cast<unsigned long>(resource), std::move(onError)));
}

Watch::~Watch() {
    Watchers& all = watchers();
    // Waits for an onError() in progress, so once the destructor returns the callback is not
    // running and is not called again.
    std::lock_guard lock(all.mutex);
    all.byID.erase(id_);
}

}  // namespace X11ErrorGuard
