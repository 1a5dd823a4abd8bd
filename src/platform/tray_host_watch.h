#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

// Whether a StatusNotifierItem tray host runs: follows the owner of
// org.kde.StatusNotifierWatcher on the session bus, so that the tray item can
// come and go with the panel that shows it.
class TrayHostWatch : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

    explicit TrayHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    // Known once the bus has answered; false until then.
    bool present() const { return present_; }

Q_SIGNALS:
    void presentChanged(bool present);

private:
    void setPresent(bool present);

    QDBusServiceWatcher* watcher_ = nullptr;
    bool present_ = false;
};
