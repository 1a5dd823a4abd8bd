/*
 * Plays the desktop portal on a D-Bus bus, answering screenshot, screen cast and global shortcut
 * calls as a script says. Calls are sorted by interface; a handler copies the script under the
 * mutex, records what was asked and usually replies with a request handle, the outcome following
 * as a Response signal on that handle. Signals and property replies pass through one gate that can
 * hold them until they are released. Handlers run apart from the test's thread, so the script, the
 * records and the held messages are shared under the mutex, which is let go before anything is
 * sent.
 */
#include "support/portal/fake_portal.h"

#include "platform/portal/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QUrl>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

// One shared stream of Start's answer: (ua{sv}).
struct CastStream {
    uint node = 0;
    QVariantMap properties;
};

// One shortcut of BindShortcuts and of its answer: (sa{sv}).
struct FakeShortcutEntry {
    QString id;
    QVariantMap properties;
};

}  // namespace

// These declarations must stand at global scope, which is why the unnamed namespace is closed
// before them and opened again after.
Q_DECLARE_METATYPE(CastStream)
Q_DECLARE_METATYPE(FakeShortcutEntry)

namespace {

// The order of the fields makes the D-Bus signature, so writing and reading must keep the same
// one.
QDBusArgument& operator<<(QDBusArgument& argument, const CastStream& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

// Registering the type with Qt D-Bus needs the reading operator beside the writing one.
const QDBusArgument& operator>>(const QDBusArgument& argument, CastStream& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

// Reads the entries of the list a client passes to BindShortcuts.
const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// A connection to the unix socket at `path`; -1 when none could be made.
int connectedSocket(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    // A path as long as the field is refused too, to keep room for the closing zero, which the
    // zeroed `address` supplies: a field of 108 bytes takes up to 107.
    if (name.size() >= qsizetype(sizeof address.sun_path)) return -1;
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and has to close it.
    return fd;
}

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

const QString kPath = QString::fromLatin1(PortalRequest::kPath);

// Qt keeps connections by name and would hand out an existing one for a name in use, so each fake
// gets its own: "fake-portal-1", "fake-portal-2" and so on.
QString uniqueConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("fake-portal-%1").arg(++count);
}

}  // namespace

FakePortal::FakePortal(const QString& address) : FakePortal(address, Script{}) {}

// `bus_` is made from `connectionName_`, so the class has to declare the name first.
FakePortal::FakePortal(const QString& address, Script script)
    : connectionName_(uniqueConnectionName()),
      bus_(QDBusConnection::connectToBus(address, connectionName_)),
      script_(std::move(script)) {
    // The lists need registering as well as their elements, since the results carry lists.
    qDBusRegisterMetaType<CastStream>();
    qDBusRegisterMetaType<QList<CastStream>>();
    qDBusRegisterMetaType<FakeShortcutEntry>();
    qDBusRegisterMetaType<QList<FakeShortcutEntry>>();
    // SubPath also brings in calls to paths below this one, where the request and session objects
    // that clients close are found.
    bus_.registerVirtualObject(kPath, this, QDBusConnection::SubPath);
    // The name is claimed after the object is in place, so a client that sees the service finds
    // something behind it.
    registered_ = bus_.registerService(QString::fromLatin1(PortalRequest::kService));
    // Answers on a thread of its own: the code under test may block the main one.
    moveToThread(&thread_);
    thread_.start();
}

FakePortal::~FakePortal() {
    bus_.unregisterObject(kPath);
    bus_.unregisterService(QString::fromLatin1(PortalRequest::kService));
    QDBusConnection::disconnectFromBus(connectionName_);
    // The thread must have ended before the members are destroyed, as a handler may still be using
    // them.
    thread_.quit();
    thread_.wait();
}

// A call already being handled goes on with its copy of the old script; only the hold is read
// afresh, in `answer()`.
void FakePortal::setScript(const Script& script) {
    const std::lock_guard lock(mutex_);
    script_ = script;
}

void FakePortal::release() {
    QList<QDBusMessage> held;
    {
        const std::lock_guard lock(mutex_);
        // The flag and the list change under one lock, so an answer that comes meanwhile is either
        // in this batch or sent directly, never left behind.
        script_.holdsAnswers = false;
        held.swap(held_);
    }
    for (const QDBusMessage& message : held) bus_.send(message);
}

// Looks at the shared script, not at a handler's copy, so a `release()` made while a call is being
// handled still counts.
void FakePortal::answer(const QDBusMessage& message) {
    {
        const std::lock_guard lock(mutex_);
        if (script_.holdsAnswers) {
            held_.append(message);
            return;
        }
    }
    bus_.send(message);
}

QStringList FakePortal::closedRequests() const {
    const std::lock_guard lock(mutex_);
    return closed_;
}

QStringList FakePortal::closedSessions() const {
    const std::lock_guard lock(mutex_);
    return closedSessions_;
}

QList<QVariantMap> FakePortal::selections() const {
    const std::lock_guard lock(mutex_);
    return selections_;
}

void FakePortal::closeSessions() {
    QStringList open;
    {
        const std::lock_guard lock(mutex_);
        // Emptying the list means a second call does not signal the same sessions again.
        // `closedSessions_` is left alone: it lists the ones a client closed.
        open.swap(sessions_);
    }
    for (const QString& session : open) {
        QDBusMessage closed = QDBusMessage::createSignal(session, kSession, QStringLiteral("Closed"));
        closed << QVariantMap();
        bus_.send(closed);
    }
}

QList<FakePortal::BoundShortcut> FakePortal::boundShortcuts() const {
    const std::lock_guard lock(mutex_);
    return bound_;
}

QString FakePortal::shortcutsSession() const {
    const std::lock_guard lock(mutex_);
    return shortcutsSession_;
}

// Neither the session nor the id is looked up, so a test can also signal ones that were never
// bound.
void FakePortal::activate(const QString& session, const QString& id) {
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kGlobalShortcuts, QStringLiteral("Activated"));
    // The C++ types decide the signature: without the `qulonglong` the time would go out as a
    // 32-bit integer and not match the signal.
    activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
    bus_.send(activated);
}

QVariantMap FakePortal::lastOptions() const {
    const std::lock_guard lock(mutex_);
    return lastOptions_;
}

int FakePortal::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

QString FakePortal::lastPicturePath() const {
    const std::lock_guard lock(mutex_);
    return lastPicture_;
}

QString FakePortal::introspect(const QString&) const { return {}; }

// Returning true means the call has been dealt with; false leaves it to Qt D-Bus to send an error.
// Both kinds of Close are tried first because they arrive on the paths of requests and sessions,
// which the path check below turns away.
bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() == QLatin1String("org.freedesktop.portal.Request") &&
        message.member() == QLatin1String("Close")) {
        {
            const std::lock_guard lock(mutex_);
            closed_.append(message.path());
        }
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() == kSession && message.member() == QLatin1String("Close")) {
        {
            const std::lock_guard lock(mutex_);
            // Forgotten here, so `closeSessions()` sends no Closed for a session its client has
            // already ended.
            sessions_.removeAll(message.path());
            closedSessions_.append(message.path());
        }
        connection.send(message.createReply());
        return true;
    }
    if (message.path() != kPath) return false;
    if (message.interface() == kScreenCast) return screenCast(message, connection);
    if (message.interface() == kGlobalShortcuts) return globalShortcuts(message, connection);
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) return property(message, connection);
    if (message.interface() == QLatin1String("org.freedesktop.portal.Screenshot") &&
        message.member() == QLatin1String("Screenshot")) {
        return screenshot(message, connection);
    }
    return false;
}

bool FakePortal::property(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString interface = message.arguments().value(0).toString();
    bool serves = false;
    Script script;
    {
        const std::lock_guard lock(mutex_);
        script = script_;
        // An interface the script leaves out must look absent when its properties are read too,
        // since a client may probe it that way before calling.
        serves = (interface == QLatin1String("org.freedesktop.portal.Screenshot") && script_.servesScreenshots) ||
                 (interface == kScreenCast && script_.answer != Answer::dbusError) ||
                 (interface == kGlobalShortcuts && script_.shortcutsVersion > 0);
    }
    (void)connection;
    // Reading a single property is all that is served; GetAll and Set get the error as well.
    if (message.member() != QLatin1String("Get") || !serves) {
        answer(message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no such interface")));
        return true;
    }
    const QString name = message.arguments().value(1).toString();
    // Cursor modes: hidden, embedded and as metadata.
    uint value = 4;  // the ScreenCast interface's version
    // The property's name is tested before the interface, so any other name is answered with the
    // interface's version. The 7 joins the three mode bits 1, 2 and 4.
    if (name == QLatin1String("AvailableCursorModes")) value = 7;
    else if (name == QLatin1String("AvailableSourceTypes")) value = script.sourceTypes;
    else if (interface == kGlobalShortcuts) value = script.shortcutsVersion;
    else if (interface != kScreenCast) value = script.screenshotVersion;
    // Get returns a variant, so the number is wrapped; a bare one would have the wrong signature.
    answer(message.createReply(QVariant::fromValue(QDBusVariant(value))));
    return true;
}

bool FakePortal::screenshot(const QDBusMessage& message, const QDBusConnection& connection) {
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(1));
    Script script;
    int number = 0;
    {
        const std::lock_guard lock(mutex_);
        script = script_;
        lastOptions_ = options;
        ++calls_;
        // Counted under the lock and for failing calls too, so no two calls share a file name.
        number = ++pictureCount_;
    }
    if (script.answer == Answer::dbusError || !script.servesScreenshots) {
        // Sent directly and not through `answer()`, so a script that holds answers does not hold
        // this error.
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no screenshots here")));
        return true;
    }
    // Changes the local copy only; a later call that is not interactive still succeeds.
    if (script.failsInteractive && options.value(QStringLiteral("interactive")).toBool()) script.answer = Answer::fail;
    QVariantMap results;
    if (script.answer == Answer::success) {
        const QString file = pictures_.filePath(QStringLiteral("Screenshot-%1.png").arg(number));
        script.picture.save(file, "PNG");
        results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
        // Set before the Response is sent, so a test that has the result can read the path at
        // once.
        const std::lock_guard lock(mutex_);
        lastPicture_ = file;
    }
    // 0 is success, 1 a cancel by the user and 2 any other end. A silent script also gets 2 here,
    // but `respond()` does not send it.
    const uint code = script.answer == Answer::success ? 0 : script.answer == Answer::cancel ? 1 : 2;
    (void)connection;
    respond(message, options, script, code, results);
    return true;
}

void FakePortal::respond(const QDBusMessage& message, const QVariantMap& options, const Script& script, uint code,
                         const QVariantMap& results) {
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    // The path follows from the caller's bus name and its own token, so a client can listen on it
    // before the call returns.
    const QString handle = PortalRequest::predictedPath(message.service(), token);
    QDBusMessage response =
        QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    const bool answers = script.answer != Answer::silent;
    // A Response ahead of the reply tests that the client subscribed early enough; one that waits
    // for the handle would miss it.
    if (answers && script.answersBeforeReplying) answer(response);
    // Bypasses `answer()`: a hold keeps back the Response, while the caller still gets its handle
    // at once.
    bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
    if (answers && !script.answersBeforeReplying) answer(response);
}

bool FakePortal::screenCast(const QDBusMessage& message, const QDBusConnection& connection) {
    Script script;
    {
        const std::lock_guard lock(mutex_);
        script = script_;
        ++calls_;
    }
    if (script.answer == Answer::dbusError) {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no screen casts here")));
        return true;
    }
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    // This call has no request handle and no Response, and it leaves `lastOptions_` as it was.
    if (member == QLatin1String("OpenPipeWireRemote")) {
        // With no socket in the script the client gets a valid descriptor that has no PipeWire
        // behind it.
        const int fd = script.pipeWireSocket.isEmpty() ? ::open("/dev/null", O_RDWR | O_CLOEXEC)
                                                       : connectedSocket(script.pipeWireSocket);
        // The reply carries a duplicate of the descriptor.
        connection.send(fd < 0 ? message.createErrorReply(QDBusError::Failed, QStringLiteral("no PipeWire"))
                               : message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
        if (fd >= 0) ::close(fd);
        return true;
    }
    // The options come last in each of these methods, whatever stands before them: CreateSession
    // has one argument, Start has three.
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
    {
        const std::lock_guard lock(mutex_);
        lastOptions_ = options;
    }
    // Creating the session and selecting sources do not follow the scripted outcome, so a cancel,
    // a failure or a silence shows up at Start.
    Script succeeding = script;
    succeeding.answer = Answer::success;
    if (member == QLatin1String("CreateSession")) {
        createSession(message, options, succeeding);
        return true;
    }
    if (member == QLatin1String("SelectSources")) {
        {
            const std::lock_guard lock(mutex_);
            // Noted before the restore token is judged, so refused attempts are listed too.
            selections_.append(options);
        }
        // A token can be turned down in two ways: here with an error and no request at all, below
        // with a Response of code 2. If both are set, the error wins. A selection without a token
        // passes either way.
        if (script.rejectsRestoreTokensByError && options.contains(QStringLiteral("restore_token"))) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown restore token")));
            return true;
        }
        const bool refused = script.refusesRestoreTokens && options.contains(QStringLiteral("restore_token"));
        respond(message, options, succeeding, refused ? 2 : 0, {});
        return true;
    }
    if (member == QLatin1String("Start")) {
        QVariantMap results;
        if (script.answer == Answer::success) {
            // The unsigned literal matters: the portal's source type is a D-Bus `u`, and a plain 1
            // would go out as `i`.
            const CastStream stream{script.castNode,
                                    {{QStringLiteral("size"), script.castSize},
                                     {QStringLiteral("position"), QPoint(0, 0)},
                                     {QStringLiteral("source_type"), 1u}}};
            int token = 0;
            {
                const std::lock_guard lock(mutex_);
                // Each successful Start hands out a new token, "restore-1" and then "restore-2",
                // so a test can tell whether the client kept the latest.
                token = ++tokens_;
            }
            results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<CastStream>{stream}));
            results.insert(QStringLiteral("restore_token"), QStringLiteral("restore-%1").arg(token));
            results.insert(QStringLiteral("persist_mode"), 2u);
        }
        const uint code = script.answer == Answer::success ? 0 : script.answer == Answer::cancel ? 1 : 2;
        respond(message, options, script, code, results);
        return true;
    }
    return false;
}

void FakePortal::createSession(const QDBusMessage& message, const QVariantMap& options, const Script& script) {
    // Turns the caller's unique name into a path element: ":1.42" loses its colon and becomes
    // "1_42", so with the token "abc" the session ends in "/session/1_42/abc".
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString session = QStringLiteral("%1/session/%2/%3")
                                .arg(kPath, sender, options.value(QStringLiteral("session_handle_token")).toString());
    {
        const std::lock_guard lock(mutex_);
        // Stored before the answer goes out, so a test can close the session as soon as the client
        // knows of it.
        sessions_.append(session);
        if (message.interface() == kGlobalShortcuts) shortcutsSession_ = session;
    }
    respond(message, options, script, 0, {{QStringLiteral("session_handle"), session}});
}

bool FakePortal::globalShortcuts(const QDBusMessage& message, const QDBusConnection& connection) {
    Script script;
    {
        const std::lock_guard lock(mutex_);
        script = script_;
        ++calls_;
    }
    // Version 0 stands for a desktop without this interface, the same rule `property()` follows.
    if (script.shortcutsVersion == 0) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no shortcuts here")));
        return true;
    }
    const QList<QVariant> arguments = message.arguments();
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
    if (message.member() == QLatin1String("CreateSession")) {
        Script succeeding = script;
        // As with screen casts, the session is always created; the scripted outcome falls on
        // BindShortcuts.
        succeeding.answer = Answer::success;
        createSession(message, options, succeeding);
        return true;
    }
    if (message.member() != QLatin1String("BindShortcuts")) return false;
    QList<FakeShortcutEntry> asked;
    // The list follows the session handle and arrives still packed, to be read with the operators
    // above.
    const QDBusArgument shortcuts = arguments.value(1).value<QDBusArgument>();
    shortcuts >> asked;
    QList<BoundShortcut> bound;
    QList<FakeShortcutEntry> answered;
    for (const FakeShortcutEntry& entry : std::as_const(asked)) {
        bound.append({entry.id, entry.properties});
        // A trigger the script assigns replaces the preferred one: asked for "Ctrl+S" with
        // "Ctrl+P" assigned to that id, the answer says "Ctrl+P". With nothing assigned, the
        // preferred trigger is granted.
        const QString trigger = script.assignedTriggers.value(
            entry.id, entry.properties.value(QStringLiteral("preferred_trigger")).toString());
        answered.append({entry.id,
                         {{QStringLiteral("description"), entry.properties.value(QStringLiteral("description"))},
                          {QStringLiteral("trigger_description"), trigger}}});
    }
    {
        const std::lock_guard lock(mutex_);
        // Replaces the earlier set instead of adding to it, and is kept even when the answer is a
        // cancel or a failure.
        bound_ = bound;
        lastOptions_ = options;
    }
    QVariantMap results;
    if (script.answer == Answer::success) results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(answered));
    const uint code = script.answer == Answer::success ? 0 : script.answer == Answer::cancel ? 1 : 2;
    respond(message, options, script, code, results);
    return true;
}
