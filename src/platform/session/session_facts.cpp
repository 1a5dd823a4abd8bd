/*
 * Derives the facts that the backend choices share from the environment and the toolkit's platform
 * name. read() depends on its two arguments only, so it works for any environment; current() feeds
 * it the process's own and keeps the result.
 */
#include "platform/session/session_facts.h"

#include <QGuiApplication>

namespace {

SessionFacts::Toolkit toolkitOf(const QString& platform) {
    if (platform == QLatin1String("xcb")) return SessionFacts::Toolkit::x11;
    if (platform.startsWith(QLatin1String("wayland"))) return SessionFacts::Toolkit::wayland;
    return SessionFacts::Toolkit::other;
}

}  // namespace

SessionFacts SessionFacts::read(const QProcessEnvironment& environment, const QString& toolkitPlatform) {
    SessionFacts facts;
    facts.toolkit = toolkitOf(toolkitPlatform);
    // One sign is enough, and the toolkit may differ: platform "xcb" with WAYLAND_DISPLAY set
    // gives toolkit x11 but waylandSession true, so unforced screen and key choices avoid X11
    // grabs.
    facts.waylandSession =
        environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() || facts.toolkit == Toolkit::wayland;
    facts.forcedScreenBackend = environment.value(QStringLiteral("ORLUNE_SCREEN_BACKEND"));
    facts.forcedKeyBackend = environment.value(QStringLiteral("ORLUNE_KEY_BACKEND"));
    return facts;
}

const SessionFacts& SessionFacts::current() {
    Q_ASSERT_X(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), "SessionFacts::current",
               "read before the toolkit has chosen its platform");
    // A local static is initialised once even when several threads make the first call together.
    static const SessionFacts facts = read(QProcessEnvironment::systemEnvironment(), QGuiApplication::platformName());
    return facts;
}
