#pragma once

#include "platform/portal/portal_error.h"
#include "platform/portal/portal_request.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <vector>

class PortalSignalWatch;
class QDBusServiceWatcher;

// One session of the desktop's GlobalShortcuts portal: CreateSession, then
// BindShortcuts with every shortcut at once (the desktop may show a dialog
// where the user accepts them or picks other keys). Presses come as the
// portal's Activated signal for this session; signals are heard only from
// the portal's owner of its bus name. The session ends with the portal's
// Closed signal, or when the portal leaves the bus; destroying it closes it
// on the portal's side. Lives on the main thread, whose event loop receives
// the answers; nothing blocks.
class PortalShortcutsSession : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

    struct Shortcut {
        QString id;
        QString description;
        QString preferredTrigger;  // in the shared shortcuts notation ("CTRL+ALT+c"); empty for none
    };
    // What the desktop shows for each shortcut it bound, by id.
    using Triggers = std::map<QString, QString>;

    PortalShortcutsSession(QDBusConnection bus, std::vector<Shortcut> shortcuts, QObject* parent = nullptr);
    ~PortalShortcutsSession() override;
    PortalShortcutsSession(const PortalShortcutsSession&) = delete;
    PortalShortcutsSession& operator=(const PortalShortcutsSession&) = delete;

    // Asks for the session, then binds the shortcuts; call once, after
    // connecting to the signals.
    void start();

    // The session's object path; empty until the portal has made it.
    const QString& path() const { return session_; }

Q_SIGNALS:
    // The desktop bound the shortcuts; at most once.
    void bound(const PortalShortcutsSession::Triggers& triggers);
    // No shortcut is held any more, or none was bound; at most once, and
    // nothing comes after it.
    void ended(const PortalError& why);
    // The shortcut of `id` was pressed.
    void activated(const QString& id);

private Q_SLOTS:
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);

private:
    void created(const PortalRequest::Result& result);
    void answered(const PortalRequest::Result& result);
    void end(const PortalError& why);

    QDBusConnection bus_;
    std::vector<Shortcut> shortcuts_;
    QString session_;
    bool ended_ = false;         // ended() was sent: nothing more is
    bool goneOnDesktop_ = false; // closed by the desktop, or the portal left the bus
    QPointer<PortalRequest> request_;  // the request waiting for its answer, a child
    std::unique_ptr<PortalSignalWatch> closedWatch_;
    std::unique_ptr<QDBusServiceWatcher> portalWatch_;
    bool hearsPresses_ = false;
};
