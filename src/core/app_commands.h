#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The app-wide commands: named notifications without payload that travel
// from whoever starts a command (menus, hotkeys, URL commands, the capture
// bar, settings rows, the menu-bar panel) to whoever carries it out (the root
// view, the camera tab, the screen tab, the menu-bar controller). A poster
// never learns whether anybody acted; a name nobody observes is lost.
enum class AppNotification {
    tamselOpenSettings,
    tamselReportIssue,
    tamselShowShortcuts,
    tamselShowContinuityHelp,
    tamselReplayOnboarding,
    tamselShowWhatsNew,
    orluneCheckForUpdates,
    orluneToggleRecording,
    orluneRecordRegion,
    orluneRecordWindow,
    orluneMenuBarIconChanged,
    orluneURLCaptureArea,
    orluneURLCaptureWindow,
};

inline constexpr std::array kAllAppNotifications{
    AppNotification::tamselOpenSettings,      AppNotification::tamselReportIssue,
    AppNotification::tamselShowShortcuts,     AppNotification::tamselShowContinuityHelp,
    AppNotification::tamselReplayOnboarding,  AppNotification::tamselShowWhatsNew,
    AppNotification::orluneCheckForUpdates,   AppNotification::orluneToggleRecording,
    AppNotification::orluneRecordRegion,      AppNotification::orluneRecordWindow,
    AppNotification::orluneMenuBarIconChanged, AppNotification::orluneURLCaptureArea,
    AppNotification::orluneURLCaptureWindow,
};

// The name's text: "tamselOpenSettings", "orlune.toggleRecording", …
QString toRaw(AppNotification notification);
std::optional<AppNotification> appNotificationFromRaw(const QString& raw);

// The carrier of app-wide commands. The application makes one and hands it
// to every poster and observer. Posts and observers run on the main thread.
class AppCommands : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Announces the name to every observer there is right now. Every poster
    // goes through here.
    void post(AppNotification notification);

    // Calls `action` each time `notification` is posted, for as long as
    // `context` lives. A queued observer runs on a later turn of the event loop.
    QMetaObject::Connection observe(AppNotification notification, const QObject* context,
                                    std::function<void()> action,
                                    Qt::ConnectionType type = Qt::AutoConnection);

Q_SIGNALS:
    // The text of the posted name.
    void posted(const QString& name);
};
