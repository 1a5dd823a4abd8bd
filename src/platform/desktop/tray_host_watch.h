#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

// Whether a StatusNotifierItem tray host runs: follows the owner of
// org.kde.StatusNotifierWatcher on the session bus and whether it says a
// host is registered, so that the tray item can come and go with the panel
// that shows it. (The toolkit decides once, at its first look, whether items
// go to such a host: it must not look before one is known to run.)
class TrayHostWatch : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

    explicit TrayHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    // Known once the bus has answered; false until then.
    bool present() const { return present_; }

Q_SIGNALS:
    void presentChanged(bool present);

public Q_SLOTS:
    // The watcher's own announcements (public: the bus calls only public slots).
    void hostRegistered();
    void hostUnregistered();

private:
    void watcherAppeared();
    void setPresent(bool present);

    QDBusConnection bus_;

    QDBusServiceWatcher* watcher_ = nullptr;
    bool present_ = false;
};
