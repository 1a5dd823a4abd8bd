#include "platform/session/key_backend_choice.h"

#include "platform/portal/portal_key_grabber.h"

#include <QGuiApplication>

KeySessionFacts KeySessionFacts::current(const QDBusConnection& bus, std::chrono::milliseconds portalLimit) {
    KeySessionFacts facts;
    facts.waylandSession =
        qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    facts.xcbPlatform = QGuiApplication::platformName() == QLatin1String("xcb");
    if (facts.waylandSession) facts.shortcutsPortal = PortalKeyGrabber::servedVersion(bus, portalLimit);
    return facts;
}

std::expected<KeyBackend, KeyGrabError> chooseKeyBackend(const KeySessionFacts& facts) {
    if (facts.waylandSession) {
        if (facts.shortcutsPortal >= 1) return KeyBackend::portal;
        return std::unexpected(KeyGrabError::needsX11);
    }
    if (!facts.xcbPlatform) return std::unexpected(KeyGrabError::noConnection);
    return KeyBackend::x11;
}
