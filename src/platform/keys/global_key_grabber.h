#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>

// Why the desktop would not give us a system-wide key combination.
enum class KeyGrabError {
    noConnection,  // there is no display server to ask (no $DISPLAY, or it refused us)
    needsX11,      // a Wayland session without the shortcuts portal: no client can take the desktop's keys
    taken,         // another client holds the combination
    noSuchKey,     // the key code names a position this keyboard has no key for
    declined,      // the user turned the combinations down in the desktop's own dialog
    refused,       // the desktop would not bind the combinations
    ended,         // the desktop ended the binding later, or its shortcut service went away
};
// The sentence of a grab error, for the logs.
QString errorDescription(KeyGrabError error);

// One combination to take: a stored key code and stored modifier bits
// (platform/keys/key_positions.h), reported by `id` when pressed. A desktop that
// lists the shortcuts it binds knows it by `name`, which stays the same from
// one run to the next, and shows `description`.
struct KeyCombination {
    int id = 0;
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;
    QString name;
    QString description;
};

// System-wide key combinations: while one is held, pressing it anywhere on
// the desktop reports its id, whichever window has the focus. Used on the
// main thread only.
class GlobalKeyGrabber {
public:
    // Called on the main thread with the id of a combination pressed; a key
    // held down reports once.
    using Pressed = std::function<void(int id)>;
    // What a desktop that binds the combinations itself shows for each one it
    // bound, by id; it may have chosen another combination than the one asked for.
    using Triggers = std::map<int, QString>;
    // Called on the main thread when such a desktop has answered: with what it
    // bound, or with why nothing is held. Called again with the reason if it
    // ends the binding later.
    using Settled = std::function<void(const std::expected<Triggers, KeyGrabError>& answer)>;

    virtual ~GlobalKeyGrabber() = default;

    // Starts listening for presses; nothing is held yet. Opening an open
    // grabber only replaces `pressed`.
    virtual std::expected<void, KeyGrabError> open(Pressed pressed) = 0;
    // Takes a combination: entirely, or not at all. Needs open().
    virtual std::expected<void, KeyGrabError> grab(const KeyCombination& combination) = 0;
    // Where the desktop binds every combination in one request of its own,
    // grab() only collects them and this sends that request; `settled` hears
    // the answer. Where grab() answers for itself there is nothing to send
    // and `settled` is never called.
    virtual void commit(Settled settled) { (void)settled; }
    // Gives back every combination held and stops listening; nothing is
    // reported after it returns.
    virtual void close() = 0;
    // Why every request would be refused, where that is known without
    // making one: a Wayland session, or no display server at all. None where
    // a request may succeed.
    virtual std::optional<KeyGrabError> sessionRefusal() const { return std::nullopt; }
};
