#pragma once

#include "platform/keys/global_key_grabber.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class PortalShortcutsSession;

// System-wide keys in a Wayland session, through the desktop's GlobalShortcuts
// portal: grab() collects the combinations, commit() binds them all in one
// session, each under its name, the stored combination offered as the
// preferred trigger (the desktop may let the user pick another, and says
// which it bound). close() ends the session, giving every shortcut back.
class PortalKeyGrabber final : public GlobalKeyGrabber {
public:
    explicit PortalKeyGrabber(QDBusConnection bus);
    ~PortalKeyGrabber() override;
    PortalKeyGrabber(const PortalKeyGrabber&) = delete;
    PortalKeyGrabber& operator=(const PortalKeyGrabber&) = delete;

    std::expected<void, KeyGrabError> open(Pressed pressed) override;
    std::expected<void, KeyGrabError> grab(const KeyCombination& combination) override;
    void commit(Settled settled) override;
    void close() override;

    // A stored combination in the shared shortcuts notation the portal takes
    // ("CTRL+ALT+c"); none for a key this desktop has no name for.
    static std::optional<QString> preferredTrigger(uint32_t keyCode, uint32_t modifiers);
    // The version of the GlobalShortcuts portal on `bus`; 0 where none
    // answers within `limit`. Blocks while it asks.
    static uint servedVersion(const QDBusConnection& bus, std::chrono::milliseconds limit);

private:
    struct Collected {
        KeyCombination combination;
        QString trigger;
    };

    QDBusConnection bus_;
    bool open_ = false;
    Pressed pressed_;
    std::vector<Collected> collected_;
    std::unique_ptr<PortalShortcutsSession> session_;
};
