#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

// Why the desktop would not give us a system-wide key combination.
enum class KeyGrabError {
    noConnection,  // there is no display server to ask (no $DISPLAY, or it refused us)
    needsX11,      // a Wayland session: clients cannot take keys from the whole desktop
    taken,         // another client holds the combination
    noSuchKey,     // the key code names a position this keyboard has no key for
};
// The sentence of a grab error, for the logs.
QString keyGrabErrorDescription(KeyGrabError error);

// System-wide key combinations: while one is held, pressing it anywhere on
// the desktop reports its id, whichever window has the focus. Combinations
// are a stored key code and stored modifier bits (platform/key_positions.h).
// Used on the main thread only.
class GlobalKeyGrabber {
public:
    // Called on the main thread with the id of a combination pressed; a key
    // held down reports once.
    using Pressed = std::function<void(int id)>;

    virtual ~GlobalKeyGrabber() = default;

    // Starts listening for presses; nothing is held yet. Opening an open
    // grabber only replaces `pressed`.
    virtual std::expected<void, KeyGrabError> open(Pressed pressed) = 0;
    // Takes a combination under `id`: entirely, or not at all. Needs open().
    virtual std::expected<void, KeyGrabError> grab(int id, uint32_t keyCode, uint32_t modifiers) = 0;
    // Gives back every combination held and stops listening.
    virtual void close() = 0;
    // Why every request would be refused, where that is known without
    // making one: a Wayland session, or no display server at all. None where
    // a request may succeed.
    virtual std::optional<KeyGrabError> sessionRefusal() const { return std::nullopt; }

    // The X11 grabber in an X11 session; elsewhere one that refuses every
    // request with the reason (a Wayland session, or no display at all).
    static std::unique_ptr<GlobalKeyGrabber> system();
};
