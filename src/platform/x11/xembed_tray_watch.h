#pragma once

#include <QObject>

#include <xcb/xcb.h>

#include <memory>

class QSocketNotifier;
class X11Connection;

// Whether an XEmbed system tray runs on the X display: the owner of the
// _NET_SYSTEM_TRAY_S<n> selection of our screen. Follows a tray that starts
// later (it announces itself by a MANAGER message on the root window) or
// goes, on an X connection of our own read on the main thread.
class XEmbedTrayWatch : public QObject {
    Q_OBJECT

public:
    // None without an X display to ask.
    static std::unique_ptr<XEmbedTrayWatch> open();
    ~XEmbedTrayWatch() override;

    bool present() const { return owner_ != XCB_WINDOW_NONE; }

Q_SIGNALS:
    void presentChanged(bool present);

private:
    explicit XEmbedTrayWatch(std::unique_ptr<X11Connection> connection);
    // Reads the selection's owner again and watches it for going away.
    void lookForOwner();
    void readEvents();

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};
