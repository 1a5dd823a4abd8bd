/*
 * Sends pointer and key events through the XTest extension. Each action ends in flush, a round
 * trip, so the server has handled the events when the call returns. The private key only queues
 * its event, which lets tap send a whole combination before one flush. Without a server
 * connection_ stays null and the actions would dereference it, so ok() has to be checked first.
 */
#include "support/x11/x11_input.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

X11Input::X11Input() {
    auto connection = X11Connection::open();
    if (connection) connection_ = std::move(*connection);
}

void X11Input::moveTo(QPoint at) {
    xcb_test_fake_input(connection_->get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(),
                        static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
    flush();
}

void X11Input::press(uint8_t button) {
    xcb_test_fake_input(connection_->get(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    flush();
}

void X11Input::release(uint8_t button) {
    xcb_test_fake_input(connection_->get(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    flush();
}

void X11Input::key(uint8_t type, uint32_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_->get());
    if (!symbols) return;
    // XTest takes keycodes, so the keysym is looked up in the current keyboard mapping. The list
    // ends with XCB_NO_SYMBOL; finding that first means no key carries the keysym, and nothing is
    // sent. No Shift is added for a shifted symbol.
    const std::unique_ptr<xcb_keycode_t, XcbFree> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    xcb_key_symbols_free(symbols);
    if (!codes || *codes == XCB_NO_SYMBOL) return;
    xcb_test_fake_input(connection_->get(), type, *codes, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Input::tap(uint32_t keysym, std::initializer_list<uint32_t> held) {
    for (const uint32_t modifier : held) key(XCB_KEY_PRESS, modifier);
    key(XCB_KEY_PRESS, keysym);
    key(XCB_KEY_RELEASE, keysym);
    for (auto modifier = std::rbegin(held); modifier != std::rend(held); ++modifier) key(XCB_KEY_RELEASE, *modifier);
    flush();
}

void X11Input::keyDown(uint32_t keysym) {
    key(XCB_KEY_PRESS, keysym);
    flush();
}

void X11Input::keyUp(uint32_t keysym) {
    key(XCB_KEY_RELEASE, keysym);
    flush();
}

void X11Input::drag(QPoint from, QPoint to) {
    moveTo(from);
    press();
    constexpr int kSteps = 4;
    // Multiplying before dividing makes the last step land exactly on `to`: from (0, 0) to (100,
    // 40) it visits (25, 10), (50, 20), (75, 30) and (100, 40).
    for (int step = 1; step <= kSteps; ++step) moveTo(from + (to - from) * step / kSteps);
    release();
}

bool X11Input::keyboardIsFree() {
    xcb_connection_t* c = connection_->get();
    const XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, connection_->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    // The ungrab is only queued here; the flush below carries it out, so the keyboard is not still
    // held on return.
    if (free) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    flush();
    return free;
}

void X11Input::flush() {
    // A round trip: the server has carried the events out once this returns.
    xcb_connection_t* c = connection_->get();
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
