#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification service as a test stands it up on its bus,
// keeping what each notice said ("<summary> <body>") instead of showing it.
// Answers on whatever thread the bus delivers on.
class NotificationLog : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList notices() const {
        const QMutexLocker locker(&mutex_);
        return notices_;
    }

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        const QMutexLocker locker(&mutex_);
        notices_.append(summary + QLatin1Char(' ') + body);
        return uint(notices_.size());
    }

private:
    mutable QMutex mutex_;
    QStringList notices_;
};
