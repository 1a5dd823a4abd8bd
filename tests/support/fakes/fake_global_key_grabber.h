#pragma once

#include "platform/keys/global_key_grabber.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// System-wide keys without a display server: it records what it holds,
// refuses the combinations a test marks as taken, and presses a held
// combination on request, as the desktop would. Like a desktop that binds
// the shortcuts itself, it keeps what commit() is told to report and a test
// settles it later.
class FakeGlobalKeyGrabber final : public GlobalKeyGrabber {
public:
    struct Grab {
        int id;
        uint32_t keyCode;
        uint32_t modifiers;
        friend bool operator==(const Grab&, const Grab&) = default;
    };

    std::expected<void, KeyGrabError> open(Pressed pressed) override {
        ++opens;
        if (sessionError) return std::unexpected(*sessionError);
        if (openError) return std::unexpected(*openError);
        pressed_ = std::move(pressed);
        isOpen = true;
        return {};
    }

    std::expected<void, KeyGrabError> grab(const KeyCombination& combination) override {
        ++grabs;
        if (!isOpen) return std::unexpected(KeyGrabError::noConnection);
        const std::pair key{combination.keyCode, combination.modifiers};
        if (taken.contains(key)) return std::unexpected(KeyGrabError::taken);
        if (const auto found = refusedWith.find(key); found != refusedWith.end()) return std::unexpected(found->second);
        held.push_back({combination.id, combination.keyCode, combination.modifiers});
        return {};
    }

    void commit(Settled settled) override { settled_ = std::move(settled); }

    void close() override {
        held.clear();
        isOpen = false;
        pressed_ = {};
        settled_ = {};
    }

    // Answers the last commit() as a desktop that binds the shortcuts itself
    // would; false when nothing waits for an answer.
    bool settle(const std::expected<Triggers, KeyGrabError>& answer) const {
        if (!settled_) return false;
        settled_(answer);
        return true;
    }

    std::optional<KeyGrabError> sessionRefusal() const override { return sessionError; }

    // Presses a combination: the id of the first grab holding it is reported.
    bool press(uint32_t keyCode, uint32_t modifiers) const {
        const auto found = std::ranges::find_if(
            held, [&](const Grab& grab) { return grab.keyCode == keyCode && grab.modifiers == modifiers; });
        if (found == held.end() || !pressed_) return false;
        pressed_(found->id);
        return true;
    }

    std::optional<KeyGrabError> openError;
    // The session refuses every request with it, and says so before any is
    // made (a Wayland session).
    std::optional<KeyGrabError> sessionError;
    std::set<std::pair<uint32_t, uint32_t>> taken;  // (key code, modifiers) other clients hold
    std::map<std::pair<uint32_t, uint32_t>, KeyGrabError> refusedWith;  // other refusals, by combination
    std::vector<Grab> held;
    bool isOpen = false;
    int opens = 0;
    int grabs = 0;

private:
    Pressed pressed_;
    Settled settled_;
};
