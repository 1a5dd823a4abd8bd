/*
 * Decides how the screen is reached from the facts alone, without contacting the portal or an X
 * server. Unlike the key choice it has no error result: none is an ordinary answer.
 */
#include "platform/session/screen_backend_choice.h"

QString rawValue(ScreenBackend backend) {
    switch (backend) {
    case ScreenBackend::x11: return QStringLiteral("x11");
    case ScreenBackend::portal: return QStringLiteral("portal");
    case ScreenBackend::none: break;
    }
    return QStringLiteral("none");
}

std::optional<ScreenBackend> screenBackendFromRaw(const QString& raw) {
    // As none is listed too, "NONE" turns capture off by force, whereas an unknown name yields
    // nullopt and leaves the decision to the session.
    for (const ScreenBackend backend : {ScreenBackend::x11, ScreenBackend::portal, ScreenBackend::none}) {
        if (raw.compare(rawValue(backend), Qt::CaseInsensitive) == 0) return backend;
    }
    return std::nullopt;
}

ScreenBackend chooseScreenBackend(const SessionFacts& facts) {
    if (const auto forced = screenBackendFromRaw(facts.forcedScreenBackend)) return *forced;
    if (facts.waylandSession) return ScreenBackend::portal;
    return facts.toolkit == SessionFacts::Toolkit::x11 ? ScreenBackend::x11 : ScreenBackend::none;
}
