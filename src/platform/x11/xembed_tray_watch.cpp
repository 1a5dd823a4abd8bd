/*
 * Keeps `owner_` in step with the tray selection by asking the server again whenever an event
 * hints at a change. The constructor starts listening and takes the first look; from then on the
 * socket notifier wakes readEvents(), which sorts the events and calls lookForOwner() when one
 * matters.
 */
#include "platform/x11/xembed_tray_watch.h"

#include "platform/x11/x11_connection.h"

#include <QSocketNotifier>

#include <cstdio>

std::unique_ptr<XEmbedTrayWatch> XEmbedTrayWatch::open() {
    auto connection = X11Connection::open();
    if (!connection) return nullptr;
    return std::unique_ptr<XEmbedTrayWatch>(new XEmbedTrayWatch(std::move(*connection)));
}

XEmbedTrayWatch::XEmbedTrayWatch(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {
    xcb_connection_t* c = connection_->get();
    char name[32];
    std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", connection_->screenNumber());
    selection_ = connection_->atom(name);
    manager_ = connection_->atom("MANAGER");
    // A tray that starts announces itself to the root window's structure listeners.
    const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, connection_->root(), XCB_CW_EVENT_MASK, &rootMask);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &XEmbedTrayWatch::readEvents);
    // Asked after listening on the root has begun, so that a tray starting in between is still
    // announced to us. Nobody can be connected to the signal yet: whoever calls open() reads
    // present() first.
    lookForOwner();
}

// Defined here because the header only declares the types the two unique_ptrs delete. The notifier
// goes before the connection it watches, being declared after it.
XEmbedTrayWatch::~XEmbedTrayWatch() = default;

void XEmbedTrayWatch::lookForOwner() {
    xcb_connection_t* c = connection_->get();
    const bool had = present();
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    // No reply counts as no tray.
    owner_ = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    if (owner_ != XCB_WINDOW_NONE) {
        // Its window's end is the tray's end.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, owner_, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
    // One tray taking over from another leaves present() true, so nothing is emitted.
    if (had != present()) Q_EMIT presentChanged(present());
}

void XEmbedTrayWatch::readEvents() {
    xcb_connection_t* c = connection_->get();
    bool look = false;
    // Emptied to the end: one wake-up of the notifier can stand for several events.
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit marks events sent by a client, as MANAGER messages are; unmasked, they would
        // match no case.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(*event);
            if (message.type == manager_ && message.format == 32 && message.data.data32[1] == selection_) look = true;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(*event).window == owner_) look = true;
            break;
        default: break;
        }
    }
    if (look) lookForOwner();
}
