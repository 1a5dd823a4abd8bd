#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QSize>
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
// ScreenCast: CreateSession and SelectSources succeed (SelectSources is
// refused when it brings a restore token and the script refuses tokens,
// by an answer or by an error of the call);
// Start answers as the script says, sharing `castNode` with a fresh restore
// token; OpenPipeWireRemote hands out a connection to `pipeWireSocket` (or
// /dev/null without one). GlobalShortcuts, where the script serves it:
// CreateSession succeeds, BindShortcuts answers as the script says, binding
// each shortcut to the trigger the script assigns it or else to the one
// preferred. Every Request and Session it is asked to Close is remembered.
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
        QImage picture;                    // what a screenshot shows
        bool servesScreenshots = true;       // the Screenshot interface exists
        uint screenshotVersion = 2;          // 2 and on: its interactive mode
        bool failsInteractive = false;       // answers 2 to an interactive screenshot (no window picker)
        // Replies to property questions and the requests' answers wait for
        // release(), as a slow portal or one showing its dialog would.
        bool holdsAnswers = false;
        uint castNode = 42;              // the PipeWire node a screen cast shares
        QSize castSize{640, 360};        // and that monitor's size
        bool refusesRestoreTokens = false;      // answers 2 to a SelectSources with a token
        bool rejectsRestoreTokensByError = false;  // fails that call itself, with a D-Bus error
        uint sourceTypes = 3;            // AvailableSourceTypes: monitors (1) and windows (2)
        QString pipeWireSocket;          // a PipeWire socket OpenPipeWireRemote connects to
        uint shortcutsVersion = 0;       // the GlobalShortcuts interface's version; 0: not served
        QMap<QString, QString> assignedTriggers;  // the desktop's own choice of trigger, by shortcut id

        // Answering so, the rest as by default.
        static Script answering(Answer answer, QImage picture = {}) {
            Script script;
            script.answer = answer;
            script.picture = std::move(picture);
            return script;
        }
    };

    // Registers the portal's name on a connection to `address`.
    explicit FakePortal(const QString& address);
    FakePortal(const QString& address, Script script);
    ~FakePortal() override;

    bool registered() const { return registered_; }
    void setScript(const Script& script);

    // Sends what a holding portal held back, in order, and holds no more.
    void release();

    QStringList closedRequests() const;
    QStringList closedSessions() const;
    // The desktop ends every open screen-cast session (Session.Closed).
    void closeSessions();
    // One shortcut of the last BindShortcuts: its id and its properties.
    struct BoundShortcut {
        QString id;
        QVariantMap properties;
    };
    QList<BoundShortcut> boundShortcuts() const;
    // The shortcuts session made last; empty before any.
    QString shortcutsSession() const;
    // The desktop reports a press of shortcut `id` in `session`.
    void activate(const QString& session, const QString& id);

    // The options of the last call, and how many calls came.
    QVariantMap lastOptions() const;
    // The options of every SelectSources, in order.
    QList<QVariantMap> selections() const;
    int calls() const;
    // The file of the last screenshot, removed or not.
    QString lastPicturePath() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool screenshot(const QDBusMessage& message, const QDBusConnection& connection);
    bool screenCast(const QDBusMessage& message, const QDBusConnection& connection);
    bool globalShortcuts(const QDBusMessage& message, const QDBusConnection& connection);
    // Makes a session for a CreateSession call and answers it.
    void createSession(const QDBusMessage& message, const QVariantMap& options, const Script& script);
    // Replies to a Request-style call with its handle and answers it with
    // `code` and `results` (or not, for a silent script).
    void respond(const QDBusMessage& message, const QVariantMap& options, const Script& script, uint code,
                 const QVariantMap& results);
    bool property(const QDBusMessage& message, const QDBusConnection& connection);
    // Sends `message` now, or keeps it for release() when the script holds answers.
    void answer(const QDBusMessage& message);

    QString connectionName_;
    QDBusConnection bus_;
    QThread thread_;
    QTemporaryDir pictures_;
    bool registered_ = false;

    mutable std::mutex mutex_;
    Script script_;
    QStringList closed_;
    QList<QDBusMessage> held_;
    QStringList sessions_;        // open screen-cast sessions
    QStringList closedSessions_;
    QString shortcutsSession_;
    QList<BoundShortcut> bound_;
    QList<QVariantMap> selections_;
    int tokens_ = 0;
    QVariantMap lastOptions_;
    int calls_ = 0;
    int pictureCount_ = 0;
    QString lastPicture_;
};
