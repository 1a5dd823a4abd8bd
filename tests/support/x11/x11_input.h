#pragma once

#include "platform/x11_connection.h"

#include <QPoint>

#include <cstdint>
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
    // Presses and releases the key that carries the keysym (XK_Escape is 0xff1b).
    void tap(uint32_t keysym);
    // A press at `from`, a few moves along the way and a release at `to`.
    void drag(QPoint from, QPoint to);

    // Another client's attempt to take the keyboard, released at once:
    // whether it was free.
    bool keyboardIsFree();

private:
    void flush();

    std::unique_ptr<X11Connection> connection_;
};
