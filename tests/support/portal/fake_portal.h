#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <mutex>
#include <optional>

// A desktop portal on a test's own bus (see PrivateSessionBus), on a
// connection and thread of its own, answering as the test scripts it.
// Screenshot: writes `picture` as a PNG and answers with its uri.
// Every Request it is asked to Close is remembered.
class FakePortal : public QDBusVirtualObject {
    Q_OBJECT

public:
    // How the portal answers a request.
    enum class Answer {
        success,    // response 0 with results
        cancel,     // response 1
        fail,       // response 2
        silent,     // never answers (the request stays open)
        dbusError,  // the call itself fails
    };

    struct Script {
        Answer answer = Answer::success;
        bool answersBeforeReplying = false;  // the Response overtakes the call's reply
        QImage picture;                      // what a screenshot shows
        bool servesScreenshots = true;       // the Screenshot interface exists
    };

    // Registers the portal's name on a connection to `address`.
    explicit FakePortal(const QString& address);
    FakePortal(const QString& address, Script script);
    ~FakePortal() override;

    bool registered() const { return registered_; }
    void setScript(const Script& script);

    QStringList closedRequests() const;
    // The options of the last call, and how many calls came.
    QVariantMap lastOptions() const;
    int calls() const;
    // The file of the last screenshot, removed or not.
    QString lastPicturePath() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool screenshot(const QDBusMessage& message, const QDBusConnection& connection);
    bool property(const QDBusMessage& message, const QDBusConnection& connection);

    QString connectionName_;
    QDBusConnection bus_;
    QThread thread_;
    QTemporaryDir pictures_;
    bool registered_ = false;

    mutable std::mutex mutex_;
    Script script_;
    QStringList closed_;
    QVariantMap lastOptions_;
    int calls_ = 0;
    int pictureCount_ = 0;
    QString lastPicture_;
};
