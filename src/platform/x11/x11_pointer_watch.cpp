/*
 * Turns raw button events into one plain callback. open() does the Xlib setup and returns an
 * object only once events are selected; from then on a socket notifier wakes readEvents() through
 * the Qt event loop, which empties the Xlib queue and calls back after it.
 */
#include "platform/x11/x11_pointer_watch.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

std::unique_ptr<X11PointerWatch> X11PointerWatch::open(std::function<void()> onPress) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    // XInput 2 wants the version exchange before its other requests on a connection, so this comes
    // before the event selection.
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // The selection may still sit in Xlib's output buffer; without the flush the server might not
    // hear of it and no event would wake the notifier.
    XFlush(display);
    return std::unique_ptr<X11PointerWatch>(new X11PointerWatch(display, opcode, std::move(onPress)));
}

X11PointerWatch::X11PointerWatch(Display* display, int opcode, std::function<void()> onPress)
    : display_(display), opcode_(opcode), onPress_(std::move(onPress)) {
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11PointerWatch::~X11PointerWatch() {
    // The notifier watches the connection's socket: it goes first.
    notifier_.reset();
    XCloseDisplay(display_);
}

void X11PointerWatch::readEvents() {
    bool pressed = false;
    // Xlib can move several events from the socket into its own queue at once, and the notifier
    // does not fire for those, so the loop runs until the queue is empty.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        // XGetEventData comes last in the test, so a skipped event holds no data to free.
        if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie))
            continue;
        if (cookie->evtype == XI_RawButtonPress) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            // Detail is the button number: 1 and 3 count, wheel steps (4, 5) do not. Several
            // presses in one batch give one callback.
            if (raw->detail == 1 || raw->detail == 3) pressed = true;
        }
        XFreeEventData(display_, cookie);
    }
    if (pressed && onPress_) onPress_();
}
