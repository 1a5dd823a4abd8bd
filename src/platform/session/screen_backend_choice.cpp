#include "platform/session/screen_backend_choice.h"

#include <QGuiApplication>

QString rawValue(ScreenBackend backend) {
    switch (backend) {
    case ScreenBackend::x11: return QStringLiteral("x11");
    case ScreenBackend::portal: return QStringLiteral("portal");
    case ScreenBackend::none: break;
    }
    return QStringLiteral("none");
}

std::optional<ScreenBackend> screenBackendFromRaw(const QString& raw) {
    for (const ScreenBackend backend : {ScreenBackend::x11, ScreenBackend::portal, ScreenBackend::none}) {
        if (raw.compare(rawValue(backend), Qt::CaseInsensitive) == 0) return backend;
    }
    return std::nullopt;
}

ScreenSessionFacts ScreenSessionFacts::current() {
    ScreenSessionFacts facts;
    facts.forced = qEnvironmentVariable("ORLUNE_SCREEN_BACKEND");
    facts.waylandSession =
        !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
        qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    facts.xcbPlatform = QGuiApplication::platformName() == QLatin1String("xcb");
    return facts;
}

ScreenBackend chooseScreenBackend(const ScreenSessionFacts& facts) {
    if (const auto forced = screenBackendFromRaw(facts.forced)) return *forced;
    if (facts.waylandSession) return ScreenBackend::portal;
    return facts.xcbPlatform ? ScreenBackend::x11 : ScreenBackend::none;
}
