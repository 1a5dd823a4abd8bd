/*
 * Lets a test see both ways a file can be shown to the user: a D-Bus call to the file manager
 * service, and a URL given to QDesktopServices. The D-Bus side answers on a second thread, so its
 * records are read under a lock. The URL side appends to a plain list.
 */
#pragma once

#include <QDBusConnection>
#include <QDesktopServices>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

// A stand-in file manager that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QPair<QStringList, QString>> calls() const {
        QMutexLocker locker(&lock_);
        return calls_;
    }

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup) {
        QMutexLocker locker(&lock_);
        calls_.append({uris, startup});
    }

private:
    mutable QMutex lock_;
    QList<QPair<QStringList, QString>> calls_;
};

// The fake on its own connection and thread for as long as it lives.
class FileManagerOnItsOwnThread {
public:
    FileManagerOnItsOwnThread() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName)) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager_, QDBusConnection::ExportAllSlots);
        // The name is claimed after the object is exported, so a caller that finds the service
        // also finds its object. The result is false when the name could not be had, for instance
        // without a session bus.
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        // With its slots run by this thread's event loop, a caller that blocks its own thread for
        // the reply still gets one.
        manager_.moveToThread(&thread_);
        thread_.start();
    }
    ~FileManagerOnItsOwnThread() {
        // The thread must have ended before the members go: destroying a running QThread aborts
        // the program.
        thread_.quit();
        thread_.wait();
        bus_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(kName);
    }
    bool registered() const { return registered_; }
    const FakeFileManager& manager() const { return manager_; }

private:
    static inline const QString kName = QStringLiteral("fake file manager");
    QDBusConnection bus_;
    FakeFileManager manager_;
    QThread thread_;
    bool registered_ = false;
};

// Catches what would be handed to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    // Qt calls the handler by its name, so open must stay a slot. The handler is process-wide and
    // covers only the file scheme.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};
