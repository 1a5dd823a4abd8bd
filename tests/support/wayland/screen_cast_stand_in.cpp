// A screen-cast backend of the desktop portal, standing in for one that
// cannot share a screen without a GPU: the real xdg-desktop-portal frontend
// calls it as org.freedesktop.impl.portal.ScreenCast, and it shares the
// PipeWire node the test names, as a monitor of the size the test names.
//
//   orlune_screen_cast_stand_in <bus name> <control folder>
//
// Read from the control folder at each call, so a test changes it between
// recordings:
//   node   the PipeWire node id to share (decimal)
//   size   "<width>x<height>" of that node's pictures
//   mode   "share" (the default); "fail": Start answers 2 (the backend
//          failed); "reject-token": SelectSources with restore data fails
//          with a D-Bus error, as a backend that no longer knows the choice
//   types  the source types it offers (AvailableSourceTypes): 1 monitors
//          (the default), 2 windows, 3 both; the stream it shares is of
//          the type the last SelectSources asked for
// Appended to "calls", one line a call: "<method>" and, for SelectSources,
// " restore" when restore data came with it, and " types=<n>".
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSize>

#include <cstdio>

namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.impl.portal.ScreenCast";
constexpr uint kMonitor = 1;
constexpr uint kWindow = 2;

// One stream of Start's answer: a(ua{sv}).
struct Stream {
    uint node = 0;
    QVariantMap properties;
};

// The backend's own record of a choice: (suv).
struct RestoreData {
    QString vendor;
    uint version = 0;
    QDBusVariant data;
};

}  // namespace

Q_DECLARE_METATYPE(Stream)
Q_DECLARE_METATYPE(RestoreData)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const Stream& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Stream& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const RestoreData& restore) {
    argument.beginStructure();
    argument << restore.vendor << restore.version << restore.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RestoreData& restore) {
    argument.beginStructure();
    argument >> restore.vendor >> restore.version >> restore.data;
    argument.endStructure();
    return argument;
}

class StandIn final : public QDBusVirtualObject {
public:
    StandIn(QDBusConnection bus, QString control) : bus_(std::move(bus)), control_(std::move(control)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == QLatin1String("org.freedesktop.DBus.Properties")) return properties(message);
        if (interface != QLatin1String(kScreenCast)) {
            // Session.Close and Request.Close: nothing of ours to end.
            bus_.send(message.createReply());
            return true;
        }
        const QList<QVariant> arguments = message.arguments();
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
        const QString mode = read(QStringLiteral("mode")).trimmed();
        if (member == QLatin1String("CreateSession")) {
            note(member);
            return answer(message, 0, {{QStringLiteral("session_id"), QStringLiteral("orlune-stand-in")}});
        }
        if (member == QLatin1String("SelectSources")) {
            const bool restoring = options.contains(QStringLiteral("restore_data"));
            asked_ = options.value(QStringLiteral("types"), kMonitor).toUInt();
            note(QStringLiteral("%1%2 types=%3")
                     .arg(member, restoring ? QStringLiteral(" restore") : QString())
                     .arg(options.value(QStringLiteral("types")).toUInt()));
            if (restoring && mode == QLatin1String("reject-token")) {
                bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                   QStringLiteral("the restore data names no known monitor")));
                return true;
            }
            return answer(message, 0, {});
        }
        if (member == QLatin1String("Start")) {
            note(member);
            if (mode == QLatin1String("fail")) return answer(message, 2, {});
            const QStringList size = read(QStringLiteral("size")).trimmed().split(QLatin1Char('x'));
            const Stream stream{read(QStringLiteral("node")).trimmed().toUInt(),
                                {{QStringLiteral("source_type"), asked_ == kWindow ? kWindow : kMonitor},
                                 {QStringLiteral("position"), QPoint(0, 0)},
                                 {QStringLiteral("size"), QSize(size.value(0).toInt(), size.value(1).toInt())}}};
            const RestoreData restore{QStringLiteral("orlune-stand-in"), 1,
                                      QDBusVariant(QStringLiteral("the only monitor"))};
            return answer(message, 0,
                          {{QStringLiteral("streams"), QVariant::fromValue(QList<Stream>{stream})},
                           {QStringLiteral("persist_mode"), 2u},
                           {QStringLiteral("restore_data"), QVariant::fromValue(restore)}});
        }
        return false;
    }

private:
    bool properties(const QDBusMessage& message) {
        const QString types = read(QStringLiteral("types")).trimmed();
        const QVariantMap all{{QStringLiteral("AvailableSourceTypes"), types.isEmpty() ? kMonitor : types.toUInt()},
                              {QStringLiteral("AvailableCursorModes"), 1u | 2u},
                              {QStringLiteral("version"), 4u}};
        if (message.member() == QLatin1String("GetAll")) {
            bus_.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (message.member() == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            bus_.send(all.contains(name)
                          ? message.createReply(QVariant::fromValue(QDBusVariant(all.value(name))))
                          : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name));
            return true;
        }
        return false;
    }

    bool answer(const QDBusMessage& message, uint response, const QVariantMap& results) {
        bus_.send(message.createReply(QVariantList{response, results}));
        return true;
    }

    QString read(const QString& name) const {
        QFile file(QDir(control_).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void note(const QString& line) const {
        QFile file(QDir(control_).filePath(QStringLiteral("calls")));
        if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
    }

    QDBusConnection bus_;
    QString control_;
    uint asked_ = kMonitor;  // the source types of the last SelectSources
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: orlune_screen_cast_stand_in <bus name> <control folder>\n");
        return 2;
    }
    qDBusRegisterMetaType<Stream>();
    qDBusRegisterMetaType<QList<Stream>>();
    qDBusRegisterMetaType<RestoreData>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    StandIn standIn(bus, arguments.at(2));
    if (!bus.registerVirtualObject(QString::fromLatin1(kPath), &standIn, QDBusConnection::SubPath) ||
        !bus.registerService(arguments.at(1))) {
        std::fprintf(stderr, "the stand-in could not take its name on the bus\n");
        return 1;
    }
    return application.exec();
}
