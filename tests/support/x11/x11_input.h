#pragma once

#include "platform/x11/x11_connection.h"

#include <QPoint>

#include <cstdint>
#include <initializer_list>
#include <memory>

// Pointer and key events made by the X server itself (XTest), on a
// connection of the test's own: the code under test receives them as it
// would from a person, through whatever grabs are in force. Points are the
// server's pixels, relative to the root window.
class X11Input {
public:
    X11Input();
    bool ok() const { return connection_ != nullptr; }

    void moveTo(QPoint at);
    void press(uint8_t button = 1);
    void release(uint8_t button = 1);
    // Presses and releases the key that carries the keysym (XK_Escape is
    // 0xff1b), with the keys of `held` (XK_Control_L 0xffe3, XK_Alt_L 0xffe9,
    // XK_Shift_L 0xffe1, XK_Super_L 0xffeb) pressed before it in order and
    // released after it: a combination typed as a person types it.
    void tap(uint32_t keysym, std::initializer_list<uint32_t> held = {});
    // One half of a key stroke, for keys held down a while.
    void keyDown(uint32_t keysym);
    void keyUp(uint32_t keysym);
    // A press at `from`, a few moves along the way and a release at `to`.
    void drag(QPoint from, QPoint to);

    // Another client's attempt to take the keyboard, released at once:
    // whether it was free.
    bool keyboardIsFree();

private:
    void flush();
    void key(uint8_t type, uint32_t keysym);

    std::unique_ptr<X11Connection> connection_;
};
