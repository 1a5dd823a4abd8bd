/*
 * Settles where system-wide keys come from, or why they cannot be had. The part that may wait,
 * asking the portal for its version, is confined to ask(); chooseKeyBackend() then decides from
 * the gathered facts alone. Both put the forced value through the same parser, so they agree on
 * whether it counts.
 */
#include "platform/session/key_backend_choice.h"

#include "platform/portal/portal_key_grabber.h"

QString rawValue(KeyBackend backend) {
    switch (backend) {
    case KeyBackend::x11: break;
    case KeyBackend::portal: return QStringLiteral("portal");
    }
    return QStringLiteral("x11");
}

std::optional<KeyBackend> keyBackendFromRaw(const QString& raw) {
    // Comparing with rawValue() keeps both directions in step, but a new backend must also join
    // this list or its name is never recognised.
    for (const KeyBackend backend : {KeyBackend::x11, KeyBackend::portal}) {
        if (raw.compare(rawValue(backend), Qt::CaseInsensitive) == 0) return backend;
    }
    return std::nullopt;
}

KeyChoiceFacts KeyChoiceFacts::ask(const SessionFacts& session, const QDBusConnection& bus,
                                   std::chrono::milliseconds portalLimit) {
    KeyChoiceFacts facts{session, 0};
    if (session.waylandSession && !keyBackendFromRaw(session.forcedKeyBackend))
        facts.shortcutsPortal = PortalKeyGrabber::servedVersion(bus, portalLimit);
    return facts;
}

std::expected<KeyBackend, KeyGrabError> chooseKeyBackend(const KeyChoiceFacts& facts) {
    if (const auto forced = keyBackendFromRaw(facts.session.forcedKeyBackend)) return *forced;
    if (facts.session.waylandSession) {
        if (facts.shortcutsPortal >= 1) return KeyBackend::portal;
        return std::unexpected(KeyGrabError::needsX11);
    }
    if (facts.session.toolkit != SessionFacts::Toolkit::x11) return std::unexpected(KeyGrabError::noConnection);
    return KeyBackend::x11;
}
