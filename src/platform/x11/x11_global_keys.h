#pragma once

#include "platform/keys/global_key_grabber.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <memory>
#include <set>
#include <vector>

class QSocketNotifier;
class X11Connection;

// System-wide key combinations on an X server: passive grabs of each
// combination on the root window, on a connection of our own, whose events a
// socket notifier reads on the main thread. A combination is grabbed once for
// each state of the lock keys (none, Caps Lock, Num Lock, both), so it fires
// whichever of them is on; presses are matched with the lock bits masked off.
// XKB's detectable auto-repeat makes a held key report one press.
class X11GlobalKeys final : public GlobalKeyGrabber {
public:
    // `display` names the X display; empty means $DISPLAY.
    explicit X11GlobalKeys(QByteArray display = {});
    ~X11GlobalKeys() override;
    X11GlobalKeys(const X11GlobalKeys&) = delete;
    X11GlobalKeys& operator=(const X11GlobalKeys&) = delete;

    std::expected<void, KeyGrabError> open(Pressed pressed) override;
    std::expected<void, KeyGrabError> grab(const KeyCombination& combination) override;
    void close() override;

private:
    struct Held {
        int id;
        xcb_keycode_t key;
        uint16_t modifiers;               // without lock bits
        std::vector<uint16_t> lockStates;  // the lock bits each grab added
    };

    std::vector<uint16_t> lockStates() const;
    void readEvents();
    void handle(const xcb_generic_event_t& event);
    void ungrab(const Held& held);
    void roundTrip() const;

    QByteArray display_;
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    Pressed pressed_;
    uint16_t numLock_ = 0;  // the modifier bit Num Lock sets; 0 when it has none
    std::vector<Held> held_;
    std::set<xcb_keycode_t> down_;  // keys pressed and not released yet
};
