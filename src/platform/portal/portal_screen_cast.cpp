/*
 * Opens a screen-cast session on the portal and keeps what a viewer needs from it: the streams,
 * the restore token and the PipeWire connection. start() creates the session, watches for its
 * closing, and lets run() select sources, start the cast and open the connection, in that order. A
 * failure on the way destroys the half-made cast, whose destructor closes the session. closed_
 * links the watch with start() and the destructor, so a session the desktop ended is neither
 * handed out as live nor closed twice.
 */
#include "platform/portal/portal_screen_cast.h"

#include "platform/portal/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcScreenCast, "com.renholt.tamsel.screen.cast")

constexpr const char* kScreenCastInterface = "org.freedesktop.portal.ScreenCast";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

// The portal's numbers for what is shared, and how the pointer is shown.
constexpr uint kMonitorSource = 1;
constexpr uint kWindowSource = 2;
// The cursor and source values are single bits, tested against the masks the portal offers.
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
// Kept until the user revokes it, so the chooser is shown once.
constexpr uint kPersistUntilRevoked = 2;

QDBusMessage portalCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::kService),
                                          QString::fromLatin1(PortalRequest::kPath), interface, method);
}

// A mask the portal offers (AvailableCursorModes, AvailableSourceTypes); 0
// when it does not say.
uint offered(const QDBusConnection& bus, const QString& property) {
    QDBusMessage get = portalCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kScreenCastInterface), property});
    // Blocks for up to three seconds, apart from the caller's limit. On failure the 0 makes window
    // sharing count as not offered and leaves the cursor mode out of the selection.
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 3000);
    return reply.isValid() ? reply.value().variant().toUInt() : 0;
}

// Without a positive size the area is empty; a missing position counts as 0,0. A size of 1920 by
// 1080 alone gives that area at the origin.
QRect streamArea(const QVariantMap& properties) {
    const auto pair = [&](const char* key) -> std::optional<QPoint> {
        const QVariant value = properties.value(QString::fromLatin1(key));
        // Qt delivers a nested D-Bus structure as an unread QDBusArgument; a value of another type
        // is treated as absent.
        if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
        const QDBusArgument argument = value.value<QDBusArgument>();
        int first = 0;
        int second = 0;
        argument.beginStructure();
        argument >> first >> second;
        argument.endStructure();
        return QPoint(first, second);
    };
    const auto size = pair("size");
    if (!size || size->x() <= 0 || size->y() <= 0) return {};
    return {pair("position").value_or(QPoint()), QSize(size->x(), size->y())};
}

std::vector<ScreenCastStream> streamsOf(const QVariant& value) {
    std::vector<ScreenCastStream> streams;
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The reads below rely on this exact layout: an array of node number and property map. Another
    // layout gives no streams, which run() reports as nothing shared.
    if (argument.currentSignature() != QLatin1String("a(ua{sv})")) return streams;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        streams.push_back({node, streamArea(properties)});
    }
    argument.endArray();
    return streams;
}

}  // namespace

PortalScreenCast::PortalScreenCast(BlockingPortal& portal, QString session)
    : portal_(portal), session_(std::move(session)) {}

PortalScreenCast::~PortalScreenCast() {
    // No closing is reported once the session is ours to close.
    closedWatch_.reset();
    // A session the desktop has closed needs no Close. Casts that start() gives up on pass through
    // here as well.
    if (closed_) return;
    portal_.bus().send(QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::kService), session_,
                                                      QString::fromLatin1(kSessionInterface),
                                                      QStringLiteral("Close")));
}

bool PortalScreenCast::offersWindows(const BlockingPortal& portal) {
    // A mask of 3 has the window bit 2 set and gives true; a mask of 1 gives false.
    return (offered(portal.bus(), QStringLiteral("AvailableSourceTypes")) & kWindowSource) != 0;
}

PortalError PortalScreenCast::windowsNotOffered() {
    return PortalError::failed(QStringLiteral("it shares whole screens only, not single windows"));
}

// The limit is passed to each portal step separately, so the total wait can be several times as
// long, and a retry without the token begins again.
std::expected<std::unique_ptr<PortalScreenCast>, PortalError> PortalScreenCast::start(
    BlockingPortal& portal, const Options& options, std::chrono::milliseconds limit) {
    // Checked before a session exists, so a refusal leaves nothing to close.
    if (options.source == Source::window && !offersWindows(portal)) return std::unexpected(windowsNotOffered());
    const QString interface = QString::fromLatin1(kScreenCastInterface);
    const auto created =
        portal.request(interface, QStringLiteral("CreateSession"), {},
                       {{QStringLiteral("session_handle_token"), PortalRequest::freshToken()}}, limit);
    if (!created) return std::unexpected(created.error());
    const QString session = created->value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty()) return std::unexpected(PortalError::callFailed(QStringLiteral("no session was made")));

    // From here on the cast owns the session, and an early return closes it.
    std::unique_ptr<PortalScreenCast> cast(new PortalScreenCast(portal, session));
    // Watched before run(), so a closing during the user's choice is noticed. The raw pointer
    // holds because the cast owns the watch and drops it first in its destructor.
    cast->closedWatch_ = portal.watch(session, QString::fromLatin1(kSessionInterface), QStringLiteral("Closed"),
                                      [raw = cast.get()] { raw->closedByPortal(); });
    auto ran = cast->run(options, limit);
    // Only these two kinds are blamed on the token. A user who cancelled is not asked a second
    // time.
    const bool askFailed = !ran && (ran.error().kind() == PortalError::Kind::failed ||
                                      ran.error().kind() == PortalError::Kind::callFailed);
    if (askFailed && !options.restoreToken.isEmpty()) {
        // The earlier choice is no longer honoured: the user chooses again.
        qCInfo(lcScreenCast).noquote() << "the portal did not take the restore token (" + ran.error().errorDescription() +
                                              "); asking without it";
        // Ends the first session before another is created.
        cast.reset();
        Options fresh = options;
        // With the token cleared the retry condition cannot hold again, so the recursion goes one
        // level deep at most.
        fresh.restoreToken.clear();
        return start(portal, fresh, limit);
    }
    if (!ran) return std::unexpected(ran.error());
    // The session can close while the steps still succeed. The signal would have gone unheard, as
    // no caller has the cast yet, so the flag is checked here.
    if (cast->closed_) return std::unexpected(PortalError::closed());
    return cast;
}

std::expected<void, PortalError> PortalScreenCast::run(const Options& options, std::chrono::milliseconds limit) {
    const QString interface = QString::fromLatin1(kScreenCastInterface);
    const QVariant sessionPath = QVariant::fromValue(QDBusObjectPath(session_));

    const uint sources = options.source == Source::window ? kWindowSource : kMonitorSource;
    QVariantMap selection{{QStringLiteral("types"), sources},
                          {QStringLiteral("multiple"), false},
                          {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    const uint cursorModes = offered(portal_.bus(), QStringLiteral("AvailableCursorModes"));
    const uint cursorMode = options.showsCursor ? kCursorEmbedded : kCursorHidden;
    // A mode the portal does not offer is left out and the choice is the portal's: with mask 1 and
    // a visible cursor wanted, 1 & 2 is 0.
    if (cursorModes & cursorMode) selection.insert(QStringLiteral("cursor_mode"), cursorMode);
    if (!options.restoreToken.isEmpty()) selection.insert(QStringLiteral("restore_token"), options.restoreToken);
    const auto selected = portal_.request(interface, QStringLiteral("SelectSources"), {sessionPath}, selection, limit);
    if (!selected) return std::unexpected(selected.error());

    const auto started = portal_.request(interface, QStringLiteral("Start"), {sessionPath, QString()}, {}, limit);
    if (!started) return std::unexpected(started.error());
    streams_ = streamsOf(started->value(QStringLiteral("streams")));
    // Reported as callFailed, so with a restore token start() tries again without it.
    if (streams_.empty()) return std::unexpected(PortalError::callFailed(QStringLiteral("nothing was shared")));
    restoreToken_ = started->value(QStringLiteral("restore_token")).toString();

    // This method answers directly with a descriptor instead of through a request object, hence
    // the plain blocking call.
    QDBusMessage open = portalCall(interface, QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({sessionPath, QVariantMap()});
    const QDBusReply<QDBusUnixFileDescriptor> remote =
        portal_.bus().call(open, QDBus::Block, static_cast<int>(limit.count()));
    if (!remote.isValid()) return std::unexpected(PortalError::callFailed(remote.error().message()));
    // The stored object shares ownership of the descriptor, which stays open after the reply is
    // gone.
    pipeWire_ = remote.value();
    if (!pipeWire_.isValid()) return std::unexpected(PortalError::callFailed(QStringLiteral("no PipeWire connection")));
    return {};
}

void PortalScreenCast::closedByPortal() {
    // The exchange lets just the first call through, so the closing is announced once.
    if (closed_.exchange(true)) return;
    qCInfo(lcScreenCast) << "the desktop closed the screen-cast session";
    Q_EMIT closedByDesktop();
}
