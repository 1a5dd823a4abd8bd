#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// Calls `then` each time the desktop portal sends the signal `member` of
// `interface` from the object `path`, on the thread this object lives on,
// until the watch is destroyed. Only the portal's owner of its bus name is
// listened to.
class PortalSignalWatch : public QObject {
    Q_OBJECT

public:
    PortalSignalWatch(QDBusConnection bus, QString path, QString interface, QString member,
                      std::function<void()> then);
    ~PortalSignalWatch() override;
    PortalSignalWatch(const PortalSignalWatch&) = delete;
    PortalSignalWatch& operator=(const PortalSignalWatch&) = delete;

    bool isWatching() const { return watching_; }

private Q_SLOTS:
    void onSignal();

private:
    QDBusConnection bus_;
    QString path_;
    QString interface_;
    QString member_;
    std::function<void()> then_;
    bool watching_ = false;
};
