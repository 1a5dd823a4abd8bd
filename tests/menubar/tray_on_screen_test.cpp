// The application's tray item on a real X server, with a stand-in tray host
// (a StatusNotifierWatcher in a process of its own) on a bus of the test's
// own, or a real XEmbed tray (trayer). The application runs as a process; the test speaks to its item over
// D-Bus and finds its windows on the X server.
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/picture_checks.h"
#include "support/private_session_bus.h"
#include "support/quiet_period.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct Window {
    QString id;
    QString name;
    QRect geometry;
};

// The application's mapped top-level windows, from xwininfo.
QList<Window> windowsOf(const QString& name) {
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    info.waitForFinished(5000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 0x1a00007 "Orlune tray panel": ("orlune" "orlune")  268x560+826+30  +826+30
    static const QRegularExpression line(
        QString::fromLatin1(R"re((0x[0-9a-f]+) "([^"]*)":.*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+))re"));
    QList<Window> found;
    for (const QString& each : out.split(QLatin1Char('\n'))) {
        const auto match = line.match(each);
        if (!match.hasMatch() || !match.captured(2).contains(name)) continue;
        QProcess state;
        state.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)});
        state.waitForFinished(5000);
        if (!state.readAllStandardOutput().contains("IsViewable")) continue;
        found.append({match.captured(1), match.captured(2),
                      QRect(match.captured(7).toInt(), match.captured(8).toInt(), match.captured(3).toInt(),
                            match.captured(4).toInt())});
    }
    return found;
}

void xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(5000);
}

// Asks the window to close as a window manager would (WM_DELETE_WINDOW).
void closeWindow(const QString& id) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto atom = [connection](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(id.toUInt(nullptr, 16));
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip before hanging up: a busy server may drop the requests it
    // has not read yet when the connection closes, and the window would never
    // hear it was asked to close.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

// The application's shown main window ("Orlune"), in hexadecimal; empty while there is none.
QString mainWindowOf(qint64 pid) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                           QString::number(pid), QStringLiteral("--name"), QStringLiteral("^Orlune$")});
    tool.waitForFinished(5000);
    const QStringList ids = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return ids.isEmpty() ? QString() : QStringLiteral("0x") + QString::number(ids.first().toULongLong(), 16);
}

// Closes the application's main window, asking again while it is still shown
// (a window made anew while it settles would not have heard the first ask).
bool closeMainWindow(qint64 pid) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString window = mainWindowOf(pid);
        if (window.isEmpty()) return true;
        closeWindow(window);
        if (QTest::qWaitFor([pid] { return mainWindowOf(pid).isEmpty(); }, 1000)) return true;
    }
    return false;
}

// The window that has the X input focus.
QString focusedWindow() {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

void clickAt(QPoint at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

// The picture of a window as the X server holds it (24-bit, 32 bits a pixel).
QImage pictureOf(const QString& id) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t window = xcb_window_t(id.toUInt(nullptr, 16));
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    QImage picture;
    if (geometry) {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                              geometry->height, ~0U),
                                nullptr),
            &std::free);
        if (image && xcb_get_image_data_length(image.get()) == geometry->width * geometry->height * 4)
            picture = QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                             QImage::Format_RGB32).copy();
    }
    xcb_disconnect(connection);
    return picture;
}

// The ids of a window and all the windows under it, from xwininfo.
QStringList windowTree(const QString& id) {
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), id});
    info.waitForFinished(5000);
    QStringList ids;
    static const QRegularExpression window(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto match = window.match(line);
        if (match.hasMatch()) ids.append(match.captured(1));
    }
    return ids;
}

// The windows of a process (their _NET_WM_PID), in hexadecimal.
QStringList windowsOfProcess(qint64 pid) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)});
    tool.waitForFinished(5000);
    QStringList ids;
    for (const QString& each : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids.append(QStringLiteral("0x") + QString::number(each.toULongLong(), 16));
    return ids;
}

// How a tray icon's picture reads on its panel: the pixels far from the
// panel's own colour in lightness (the figure), and the strongly red ones
// (the recording mark).
struct IconInk {
    int figure = 0;
    int red = 0;
};

IconInk inkOf(const QImage& icon, const QColor& panel) {
    IconInk ink;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            if (std::abs(pixel.lightnessF() - panel.lightnessF()) > 0.35) ++ink.figure;
            if (pixel.red() > 180 && pixel.green() < 110 && pixel.blue() < 110) ++ink.red;
        }
    }
    return ink;
}

class TrayOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(writeLaunchSettings());
        environment_ = LaunchedApp::testEnvironment(QStringLiteral("xcb"), bus_.address());
        app_.emplace(environment_);
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("tray-test")));
    }

    void TearDown() override {
        app_.reset();
        for (QProcess* process : {watcher_.get(), tray_.get()}) {
            if (!process || process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-test"));
    }

    bool startWatcher() {
        watcher_ = std::make_unique<QProcess>();
        watcher_->setProcessEnvironment(environment_);
        watcher_->start(QStringLiteral(FAKE_WATCHER), {});
        return watcher_->waitForStarted(30000) &&
               QTest::qWaitFor([this] { return watcherOutput().contains("ready"); }, 30000);
    }

    QByteArray watcherOutput() {
        if (watcher_) {
            watcher_->waitForReadyRead(20);
            watcherOutput_ += watcher_->readAllStandardOutput();
        }
        return watcherOutput_;
    }

    void launch() { ASSERT_TRUE(app_->start()); }

    // The item's bus name, once it has registered with the watcher.
    QString itemService() {
        QString service;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                static const QRegularExpression registered(QStringLiteral("registered (\\S+)"));
                const auto match = registered.match(QString::fromUtf8(watcherOutput()));
                if (match.hasMatch()) service = match.captured(1);
                return !service.isEmpty();
            },
            20000));
        return service;
    }

    QString toolTipTitle(const QString& service) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = connection_->call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        const QDBusArgument tip = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant()
                                      .value<QDBusArgument>();
        // (icon name, icon pixmaps, title, description)
        QString iconName, title, description;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            int width = 0, height = 0;
            QByteArray data;
            tip.beginStructure();
            tip >> width >> height >> data;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> description;
        tip.endStructure();
        return title;
    }

    void activate(const QString& service) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 0 << 0;
        connection_->call(call, QDBus::Block, 5000);
    }

    QList<Window> panels() { return windowsOf(QStringLiteral("Orlune tray panel")); }

    // An XEmbed tray on the display: trayer, a light panel along the top.
    bool startXEmbedTray() {
        tray_ = std::make_unique<QProcess>();
        tray_->setProcessEnvironment(environment_);
        tray_->setProcessChannelMode(QProcess::MergedChannels);
        tray_->start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                      QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                      QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("32"),
                      QStringLiteral("--transparent"), QStringLiteral("false"), QStringLiteral("--SetDockType"),
                      QStringLiteral("true")});
        return tray_->waitForStarted(30000) &&
               QTest::qWaitFor([this] { return !trayPanel().isEmpty(); }, 30000);
    }

    // The tray's panel window; empty while there is none.
    QString trayPanel() {
        for (const Window& window : windowsOf(QStringLiteral("panel"))) {
            if (window.name == QLatin1String("panel")) return window.id;
        }
        return {};
    }

    // The application's window embedded in the tray; empty while there is none.
    QString embeddedIcon(qint64 pid) {
        const QString panel = trayPanel();
        if (panel.isEmpty()) return {};
        const QStringList inTray = windowTree(panel);
        for (const QString& window : windowsOfProcess(pid)) {
            if (inTray.contains(window)) return window;
        }
        return {};
    }

    PrivateSessionBus bus_;
    QProcessEnvironment environment_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<QProcess> watcher_;
    std::optional<LaunchedApp> app_;
    std::unique_ptr<QProcess> tray_;
    QByteArray watcherOutput_;
};

TEST_F(TrayOnScreen, TheItemRegistersAndOpensAndClosesItsPanel) {
    ASSERT_TRUE(startWatcher());
    launch();
    const QString service = itemService();
    ASSERT_FALSE(service.isEmpty()) << watcherOutput().toStdString();
    EXPECT_EQ(toolTipTitle(service), QStringLiteral("Orlune"));

    // The window is up before the panel is asked for.
    ASSERT_TRUE(QTest::qWaitFor([] { return !windowsOf(QStringLiteral("Orlune")).isEmpty(); }, 15000));
    const QString focusBefore = focusedWindow();
    activate(service);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panels().isEmpty(); }, 30000));
    const Window panel = panels().first();
    EXPECT_EQ(panel.geometry.width(), 268);
    // The panel never takes the focus.
    EXPECT_TRUE(staysTrueFor([&] { return focusedWindow() == focusBefore; }, 0.3)) << "the panel took the focus";
    EXPECT_NE(focusedWindow().toUInt(), panel.id.toUInt(nullptr, 16));
    // A click inside (on the statistics plate, which does nothing) keeps it.
    clickAt(panel.geometry.topLeft() + QPoint(134, 60));
    EXPECT_TRUE(staysTrueFor([this] { return panels().size() == 1; }, 0.3)) << "a click inside closed the panel";
    // The item again closes it.
    activate(service);
    EXPECT_TRUE(QTest::qWaitFor([this] { return panels().isEmpty(); }, 30000));
    // A press anywhere else on the display closes it too, whoever gets the press.
    activate(service);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panels().isEmpty(); }, 30000));
    const QRect open = panels().first().geometry;
    clickAt(QPoint(open.left() > 400 ? 100 : 1800, 1000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return panels().isEmpty(); }, 30000));
}

TEST_F(TrayOnScreen, WithATrayClosingTheWindowKeepsTheProcess) {
    ASSERT_TRUE(startWatcher());
    launch();
    ASSERT_FALSE(itemService().isEmpty());
    const qint64 pid = app_->processId();
    ASSERT_TRUE(QTest::qWaitFor([pid] { return !mainWindowOf(pid).isEmpty(); }, 15000));
    EXPECT_TRUE(closeMainWindow(pid));
    EXPECT_TRUE(staysTrueFor([this] { return app_->isRunning(); }, 1.5))
        << "the process ended with its window";
}

// The item's own menu (for hosts that only show menus), read and clicked as
// such a host would, over com.canonical.dbusmenu.
TEST_F(TrayOnScreen, TheItemsMenuReopensTheClosedWindow) {
    ASSERT_TRUE(startWatcher());
    launch();
    const QString service = itemService();
    ASSERT_FALSE(service.isEmpty());
    const qint64 pid = app_->processId();
    ASSERT_TRUE(QTest::qWaitFor([pid] { return !mainWindowOf(pid).isEmpty(); }, 15000));
    ASSERT_TRUE(closeMainWindow(pid));

    auto dbusSend = [&](const QStringList& arguments) {
        QProcess send;
        QProcessEnvironment environment = environment_;
        send.setProcessEnvironment(environment);
        send.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                           QStringLiteral("--dest=") + service} + arguments);
        send.waitForFinished(5000);
        return QString::fromUtf8(send.readAllStandardOutput());
    };
    const QString layout = dbusSend({QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                                     QStringLiteral("int32:0"), QStringLiteral("int32:-1"), QStringLiteral("array:string:")});
    ASSERT_TRUE(layout.contains(QStringLiteral("\"Open Orlune\""))) << layout.toStdString();
    ASSERT_TRUE(layout.contains(QStringLiteral("\"Quit Orlune\""))) << layout.toStdString();
    // The id of the entry whose label is "Open Orlune": the last int32 before it.
    const qsizetype label = layout.indexOf(QStringLiteral("\"Open Orlune\""));
    static const QRegularExpression id(QStringLiteral("int32 (\\d+)"));
    QString entry;
    for (auto match = id.globalMatch(layout.left(label)); match.hasNext();) entry = match.next().captured(1);
    ASSERT_FALSE(entry.isEmpty());
    dbusSend({QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu.Event"), QStringLiteral("int32:") + entry,
              QStringLiteral("string:clicked"), QStringLiteral("variant:int32:0"), QStringLiteral("uint32:0")});
    EXPECT_TRUE(QTest::qWaitFor([pid] { return !mainWindowOf(pid).isEmpty(); }, 10000));
    EXPECT_TRUE(app_->isRunning());
}

TEST_F(TrayOnScreen, WithoutATrayClosingTheWindowEndsTheProcess) {
    launch();
    const qint64 pid = app_->processId();
    ASSERT_TRUE(QTest::qWaitFor([pid] { return !mainWindowOf(pid).isEmpty(); }, 15000));
    EXPECT_TRUE(closeMainWindow(pid) || !app_->isRunning());
    EXPECT_TRUE(app_->waitUntilEnded(std::chrono::seconds(15))) << app_->output().toStdString();
}

// A panel that starts after the application still gets the item, and one
// that goes away takes it along: closing the window then ends the process,
// since nothing would be left to reopen it from.
TEST_F(TrayOnScreen, TheItemFollowsAHostThatStartsLaterOrGoes) {
    launch();
    const qint64 pid = app_->processId();
    ASSERT_TRUE(QTest::qWaitFor([pid] { return !mainWindowOf(pid).isEmpty(); }, 15000));
    ASSERT_TRUE(startWatcher());
    const QString service = itemService();
    ASSERT_FALSE(service.isEmpty()) << "the item did not come to the late host";
    EXPECT_EQ(toolTipTitle(service), QStringLiteral("Orlune"));

    watcher_->terminate();
    ASSERT_TRUE(watcher_->waitForFinished(5000));
    // The application removes its item once it has heard the host went.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connection_->interface()->isServiceRegistered(service); }, 10000));
    EXPECT_TRUE(closeMainWindow(pid) || !app_->isRunning());
    EXPECT_TRUE(app_->waitUntilEnded(std::chrono::seconds(15))) << app_->output().toStdString();
}

// A real XEmbed tray that starts after the application gets the item; its
// figure reads on the light panel, idle and while recording; once the tray
// is gone, closing the window ends the process.
TEST_F(TrayOnScreen, AnXEmbedTrayStartedLaterShowsTheItemOnItsLightPanel) {
    launch();
    const qint64 pid = app_->processId();
    ASSERT_TRUE(QTest::qWaitFor([pid] { return !mainWindowOf(pid).isEmpty(); }, 15000));
    ASSERT_TRUE(startXEmbedTray()) << "trayer did not start";
    QString icon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = embeddedIcon(pid)).isEmpty(); }, 20000))
        << "the item did not come to the late tray";

    const QImage panel = pictureOf(trayPanel());
    ASSERT_FALSE(panel.isNull());
    const QColor background = panel.pixelColor(1, 1);
    EXPECT_GT(background.lightnessF(), 0.7) << "the panel is not light";
    const auto ink = [&] { return inkOf(pictureOf(icon), background); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ink().figure >= 20; }, 30000)) << "the figure does not show";
    EXPECT_TRUE(keepPicture(pictureOf(icon), QStringLiteral("menubar"), QStringLiteral("xembed-idle.png")));

    // Recording, asked for as a desktop shortcut would: the same figure with
    // the red mark.
    const auto command = [this](const char* url) {
        static_cast<void>(app_->launchLater({QString::fromLatin1(url)}));
    };
    command("orlune://record-screen");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ink().red >= 4 && ink().figure >= 20; }, 20000))
        << "the recording figure does not show";
    EXPECT_TRUE(keepPicture(pictureOf(icon), QStringLiteral("menubar"), QStringLiteral("xembed-recording.png")));
    command("orlune://record-screen");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ink().red == 0; }, 20000)) << "the mark stayed after the recording";

    tray_->terminate();
    ASSERT_TRUE(tray_->waitForFinished(5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return trayPanel().isEmpty(); }, 30000));
    // The first capture of a new home asks whether it may go to the Photos
    // library; that window-modal question would hold the window's close.
    const auto questions = [] { return windowsOf(QStringLiteral("Photos Library")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions().isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Window& question : questions()) closeWindow(question.id);
            return questions().isEmpty();
        },
        10000));
    EXPECT_TRUE(closeMainWindow(pid) || !app_->isRunning());
    EXPECT_TRUE(app_->waitUntilEnded(std::chrono::seconds(15))) << app_->output().toStdString();
}

}  // namespace
