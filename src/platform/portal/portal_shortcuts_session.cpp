/*
 * Runs the session as a chain of asynchronous requests: start() sends CreateSession, created()
 * stores the handle, subscribes to the session's signals and sends BindShortcuts, and answered()
 * passes the result on through bound(). Failed answers, the Closed signal and the portal's
 * departure from the bus all meet in end(), which sets ended_; handlers that run later check that
 * flag and drop what they receive. The destructor reads session_ and goneOnDesktop_ to decide
 * whether the desktop still has a session to close.
 */
#include "platform/portal/portal_shortcuts_session.h"

#include "platform/portal/portal_signal_watch.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>

namespace {

// One shortcut as BindShortcuts takes it, and as its answer lists them: (sa{sv}).
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

}  // namespace

// Has to stand at global scope, because it specialises a Qt template there; hence the unnamed
// namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(PortalShortcutEntry)

namespace {

constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

// The order of the fields sets the wire signature: a string, then a variant map, gives (sa{sv}).
// The reading operator below must take them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// The "shortcuts" of BindShortcuts' answer: what the desktop shows for each
// one it bound. Entries without a text are left out.
PortalShortcutsSession::Triggers triggersOf(const QVariant& value) {
    PortalShortcutsSession::Triggers triggers;
    // Qt leaves a compound D-Bus value as an unread QDBusArgument. A missing "shortcuts" key gives
    // an invalid QVariant, which fails this test too and yields an empty map.
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return triggers;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Checked before reading, since the loop below extracts entries of exactly this shape.
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) return triggers;
    argument.beginArray();
    while (!argument.atEnd()) {
        PortalShortcutEntry entry;
        argument >> entry;
        const QString text = entry.properties.value(QStringLiteral("trigger_description")).toString();
        // If an id is listed twice, the later text replaces the earlier one.
        if (!text.isEmpty()) triggers.insert_or_assign(entry.id, text);
    }
    argument.endArray();
    return triggers;
}

}  // namespace

PortalShortcutsSession::PortalShortcutsSession(QDBusConnection bus, std::vector<Shortcut> shortcuts, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), shortcuts_(std::move(shortcuts)) {
    // Qt D-Bus can marshal a custom type only once it is registered. The entry and its list both
    // need it before created() puts the list into the BindShortcuts call.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
}

PortalShortcutsSession::~PortalShortcutsSession() {
    if (hearsPresses_) {
        bus_.disconnect(QString::fromLatin1(PortalRequest::kService), QString::fromLatin1(PortalRequest::kPath),
                        QString::fromLatin1(kInterface), QStringLiteral("Activated"), this,
                        SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
    // A session still on the desktop is ours to close. A request still
    // waiting is closed as its object goes, with this one.
    if (!session_.isEmpty() && !goneOnDesktop_) {
        // send() does not wait for a reply, so destruction never blocks on the portal.
        bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::kService), session_,
                                                 QString::fromLatin1(kSessionInterface), QStringLiteral("Close")));
    }
}

void PortalShortcutsSession::start() {
    // Leaving the bus takes every session of the portal with it.
    portalWatch_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(PortalRequest::kService), bus_,
                                                         QDBusServiceWatcher::WatchForUnregistration);
    // In place before the first request goes out, so a portal that leaves while CreateSession is
    // still unanswered ends the session as well.
    connect(portalWatch_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { end(PortalError::missing(QStringLiteral("the desktop's portal left the bus"))); });

    request_ = new PortalRequest(bus_, this);
    // Connected before call(), so that no answer can come ahead of its listener.
    connect(request_, &PortalRequest::finished, this, &PortalShortcutsSession::created);
    request_->call(QString::fromLatin1(kInterface), QStringLiteral("CreateSession"), {},
                   {{QStringLiteral("session_handle_token"), PortalRequest::freshToken()}});
}

void PortalShortcutsSession::created(const PortalRequest::Result& result) {
    // The request is the sender of the signal being handled, so its deletion is left to the event
    // loop instead of happening under its own emission.
    if (request_) request_->deleteLater();
    // The portal may have left the bus while the request was waiting; ended() has then been sent
    // and nothing may follow it.
    if (ended_) return;
    if (!result) {
        end(result.error());
        return;
    }
    session_ = result->value(QStringLiteral("session_handle")).toString();
    // An answer without a handle reads as an empty string. Without a path there is nothing to
    // watch or bind, and the destructor has nothing to close.
    if (session_.isEmpty()) {
        end(PortalError::callFailed(QStringLiteral("no session was made")));
        return;
    }
    // Watched from before the bind request, so a closing that comes while that request is still
    // waiting is noticed.
    closedWatch_ = std::make_unique<PortalSignalWatch>(bus_, session_, QString::fromLatin1(kSessionInterface),
                                                       QStringLiteral("Closed"),
                                                       [this] { end(PortalError::closed()); });
    // Presses come from the portal's own object, naming the session.
    hearsPresses_ = bus_.connect(QString::fromLatin1(PortalRequest::kService), QString::fromLatin1(PortalRequest::kPath),
                                 QString::fromLatin1(kInterface), QStringLiteral("Activated"), this,
                                 SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    QList<PortalShortcutEntry> entries;
    for (const Shortcut& shortcut : shortcuts_) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        // The key is left out when there is no preference: "CTRL+ALT+c" sends two properties, an
        // empty trigger only the description.
        if (!shortcut.preferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        entries.append({shortcut.id, properties});
    }
    // The pointer can be reused here, since the CreateSession request is already due for deletion.
    request_ = new PortalRequest(bus_, this);
    connect(request_, &PortalRequest::finished, this, &PortalShortcutsSession::answered);
    // No parent window: the desktop places its dialog itself.
    request_->call(QString::fromLatin1(kInterface), QStringLiteral("BindShortcuts"),
                   {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(entries), QString()}, {});
}

void PortalShortcutsSession::answered(const PortalRequest::Result& result) {
    if (request_) request_->deleteLater();
    if (ended_) return;
    if (!result) {
        end(result.error());
        return;
    }
    // An answer that lists no readable shortcut still counts as bound, with an empty map.
    Q_EMIT bound(triggersOf(result->value(QStringLiteral("shortcuts"))));
}

void PortalShortcutsSession::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                         const QVariantMap&) {
    // The signal comes from the portal's shared object, not from the session's own path, so the
    // path it carries is what tells this session's presses from another's.
    if (ended_ || session.path() != session_) return;
    Q_EMIT activated(id);
}

void PortalShortcutsSession::end(const PortalError& why) {
    // The first reason wins; a Closed signal followed by the portal's departure reports only the
    // closing.
    if (ended_) return;
    ended_ = true;
    // A session that is gone on the desktop's side is not closed again; one
    // whose binding was refused or declined still is.
    goneOnDesktop_ = why.kind() == PortalError::Kind::closed || why.kind() == PortalError::Kind::missing;
    // Sent after both flags are set, so an end() reached from a listener returns at once.
    Q_EMIT ended(why);
}
