/*
 * Carries app-wide commands as text over a single Qt signal. post turns the value into its text
 * and emits posted; observe connects a filter to the same signal that runs its action only when
 * the text is the one it waits for. Both assert the main thread first. appNotificationFromRaw goes
 * back from text to value by way of toRaw, so the texts are spelled out in one place.
 */
#include "core/app_commands.h"

#include "platform/system/main_thread.h"

QString toRaw(AppNotification notification) {
    switch (notification) {
    case AppNotification::tamselOpenSettings: return QStringLiteral("tamselOpenSettings");
    case AppNotification::tamselReportIssue: return QStringLiteral("tamselReportIssue");
    case AppNotification::tamselShowShortcuts: return QStringLiteral("tamselShowShortcuts");
    case AppNotification::tamselShowContinuityHelp: return QStringLiteral("tamselShowContinuityHelp");
    case AppNotification::tamselReplayOnboarding: return QStringLiteral("tamselReplayOnboarding");
    case AppNotification::tamselShowWhatsNew: return QStringLiteral("tamselShowWhatsNew");
    case AppNotification::orluneCheckForUpdates: return QStringLiteral("orlune.checkForUpdates");
    case AppNotification::orluneToggleRecording: return QStringLiteral("orlune.toggleRecording");
    case AppNotification::orluneRecordRegion: return QStringLiteral("orlune.recordRegion");
    case AppNotification::orluneRecordWindow: return QStringLiteral("orlune.recordWindow");
    case AppNotification::orluneMenuBarIconChanged: return QStringLiteral("orlune.menuBarIconChanged");
    case AppNotification::orluneURLCaptureArea: return QStringLiteral("orlune.url.captureArea");
    case AppNotification::orluneURLCaptureWindow: return QStringLiteral("orlune.url.captureWindow");
    }
    return {};
}

std::optional<AppNotification> appNotificationFromRaw(const QString& raw) {
    for (const AppNotification notification : kAllAppNotifications) {
        // The match is exact, case included. Only values listed in kAllAppNotifications can be
        // found, so a new enumerator needs an entry there as well as a case in toRaw.
        if (toRaw(notification) == raw) return notification;
    }
    return std::nullopt;
}

void AppCommands::post(AppNotification notification) {
    assertMainThread();
    Q_EMIT posted(toRaw(notification));
}

QMetaObject::Connection AppCommands::observe(AppNotification notification, const QObject* context,
                                             std::function<void()> action, Qt::ConnectionType type) {
    assertMainThread();
    const QString wanted = toRaw(notification);
    return connect(
        this, &AppCommands::posted, context,
        [wanted, action = std::move(action)](const QString& name) {
            // The signal reaches the observers of other commands too, so each one compares the
            // name with its own copy of the wanted text.
            if (name == wanted) action();
        },
        type);
}
