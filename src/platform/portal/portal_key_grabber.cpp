/*
 * Gathers key combinations while open, binds them through one portal session on commit, and turns
 * the session's signals, which carry names, back into the numeric ids the callbacks expect. The
 * order is open(), grab() for each key, then commit(); grab() fails and commit() does nothing when
 * open() has not run. collected_ ties the steps together: grab() fills it, commit() builds the
 * shortcuts from it, and the signal handlers search it again whenever a signal comes.
 */
#include "platform/portal/portal_key_grabber.h"

#include "platform/keys/key_positions.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/portal_shortcuts_session.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

#include <algorithm>

namespace {

KeyGrabError fromPortal(const PortalError& error) {
    switch (error.kind()) {
    case PortalError::Kind::cancelled: return KeyGrabError::declined;
    // Closed and missing both mean no portal holds the keys any more. The kinds that break out of
    // the switch fall to refused below it.
    case PortalError::Kind::closed:
    case PortalError::Kind::missing: return KeyGrabError::ended;
    case PortalError::Kind::failed:
    case PortalError::Kind::callFailed:
    case PortalError::Kind::timedOut: break;
    }
    return KeyGrabError::refused;
}

}  // namespace

PortalKeyGrabber::PortalKeyGrabber(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalKeyGrabber::~PortalKeyGrabber() { close(); }

std::optional<QString> PortalKeyGrabber::preferredTrigger(uint32_t keyCode, uint32_t modifiers) {
    const auto key = KeyPositions::keysymName(keyCode);
    // A key without a name makes grab() answer noSuchKey, and nothing is collected for it.
    if (!key) return std::nullopt;
    QStringList parts;
    if (modifiers & KeyPositions::kCtrl) parts << QStringLiteral("CTRL");
    if (modifiers & KeyPositions::kAlt) parts << QStringLiteral("ALT");
    if (modifiers & KeyPositions::kShift) parts << QStringLiteral("SHIFT");
    if (modifiers & KeyPositions::kSuper) parts << QStringLiteral("LOGO");
    // Modifiers come first in a fixed order and the key last: Shift and Super with F5 give
    // "SHIFT+LOGO+F5", no modifiers just "F5".
    parts << QString::fromLatin1(key->data(), qsizetype(key->size()));
    return parts.join(QLatin1Char('+'));
}

uint PortalKeyGrabber::servedVersion(const QDBusConnection& bus, std::chrono::milliseconds limit) {
    if (!bus.isConnected()) return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::kService),
                                                      QString::fromLatin1(PortalRequest::kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(PortalShortcutsSession::kInterface), QStringLiteral("version")});
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, static_cast<int>(limit.count()));
    return reply.isValid() ? reply.value().variant().toUInt() : 0;
}

std::expected<void, KeyGrabError> PortalKeyGrabber::open(Pressed pressed) {
    // Opening again while open keeps the combinations and replaces just the callback.
    if (!open_) collected_.clear();
    open_ = true;
    pressed_ = std::move(pressed);
    return {};
}

std::expected<void, KeyGrabError> PortalKeyGrabber::grab(const KeyCombination& combination) {
    if (!open_) return std::unexpected(KeyGrabError::noConnection);
    const auto trigger = preferredTrigger(combination.keyCode, combination.modifiers);
    if (!trigger) return std::unexpected(KeyGrabError::noSuchKey);
    collected_.push_back({combination, *trigger});
    return {};
}

void PortalKeyGrabber::commit(Settled settled) {
    if (!open_ || collected_.empty()) return;
    // The previous session goes before its successor is made. A second commit() binds the whole
    // collection anew, not just later additions.
    session_.reset();
    std::vector<PortalShortcutsSession::Shortcut> shortcuts;
    for (const Collected& collected : collected_) {
        shortcuts.push_back({collected.combination.name, collected.combination.description, collected.trigger});
    }
    session_ = std::make_unique<PortalShortcutsSession>(bus_, std::move(shortcuts));
    PortalShortcutsSession* session = session_.get();
    // Looks the name up when the signal arrives, and the first match wins. A name not found yields
    // no id, and the handlers then skip it.
    const auto idOf = [this](const QString& name) -> std::optional<int> {
        const auto found = std::ranges::find_if(
            collected_, [&](const Collected& collected) { return collected.combination.name == name; });
        if (found == collected_.end()) return std::nullopt;
        return found->combination.id;
    };
    // The session is also the context object, so these connections, and the captured this, end
    // with it.
    QObject::connect(session, &PortalShortcutsSession::bound, session,
                     [settled, idOf](const PortalShortcutsSession::Triggers& triggers) {
                         Triggers byId;
                         for (const auto& [name, text] : triggers) {
                             if (const auto id = idOf(name)) byId.insert_or_assign(*id, text);
                         }
                         if (settled) settled(byId);
                     });
    QObject::connect(session, &PortalShortcutsSession::ended, session, [settled](const PortalError& why) {
        if (settled) settled(std::unexpected(fromPortal(why)));
    });
    QObject::connect(session, &PortalShortcutsSession::activated, session, [this, idOf](const QString& name) {
        // pressed_ is read at the key press, so a callback replaced by open() takes effect without
        // binding again.
        if (const auto id = idOf(name); id && pressed_) pressed_(*id);
    });
    // Started after the connections are made, so no early signal is lost.
    session->start();
}

void PortalKeyGrabber::close() {
    // The session goes first because its handlers read collected_ and pressed_.
    session_.reset();
    collected_.clear();
    pressed_ = {};
    open_ = false;
}
