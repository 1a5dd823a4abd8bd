/*
 * Sets up what a test needs to find on an X server: plain coloured windows, root window properties
 * and extra monitors, each taken away again by a destructor. X11Scene remembers its windows and
 * properties in two lists and ends each change with sync, so other clients see the result once the
 * call returns. ScopedMonitors works through the xrandr program instead. runChildTests runs this
 * binary again with a marker in its environment, which isChildRun looks for.
 */
#include "support/x11/x11_scene.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstring>

X11Scene::X11Scene() {
    auto connection = X11Connection::open();
    if (connection) connection_ = std::move(*connection);
}

X11Scene::~X11Scene() {
    if (!connection_) return;
    for (const uint32_t window : windows_) xcb_destroy_window(connection_->get(), window);
    // A name may be listed twice, or already be gone through removeRootProperty; deleting a
    // property that is not there does nothing in X.
    for (const QByteArray& property : rootProperties_) {
        xcb_delete_property(connection_->get(), connection_->root(), connection_->atom(property.constData()));
    }
    sync();
}

uint32_t X11Scene::addWindow(const NewWindow& wanted) {
    xcb_connection_t* c = connection_->get();
    const xcb_window_t window = xcb_generate_id(c);
    // The alpha byte is dropped: Qt::red is 0xFFFF0000 and becomes 0xFF0000.
    const uint32_t pixel = wanted.colour.rgb() & 0xFFFFFFu;
    // X reads the values in the order of their mask bits, and the back pixel's bit is lower than
    // override-redirect's.
    const uint32_t values[] = {pixel, wanted.overrideRedirect ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection_->root(), static_cast<int16_t>(wanted.rect.x()),
                      static_cast<int16_t>(wanted.rect.y()), static_cast<uint16_t>(wanted.rect.width()),
                      static_cast<uint16_t>(wanted.rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      connection_->screen().root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // Without a title neither property is set, so the window has no name at all rather than an
    // empty one.
    if (wanted.title) {
        const QByteArray utf8 = wanted.title->toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection_->atom("_NET_WM_NAME"),
                            connection_->atom("UTF8_STRING"), 8, static_cast<uint32_t>(utf8.size()), utf8.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(utf8.size()), utf8.constData());
    }
    if (wanted.className) {
        // WM_CLASS holds two strings, instance and class, each ended by a null byte. "AlphaApp"
        // gives 12 + 9 = 21 bytes, and the size passed must include both nulls.
        const QByteArray value = QByteArray("orlune-test") + '\0' + wanted.className->toUtf8() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(value.size()), value.constData());
    }
    xcb_map_window(c, window);
    windows_.push_back(window);
    sync();
    return window;
}

void X11Scene::setRootWindows(const char* property, const std::vector<uint32_t>& windows) {
    // The new list replaces the old one. An empty list leaves the property in place with no
    // windows in it, unlike removeRootProperty.
    xcb_change_property(connection_->get(), XCB_PROP_MODE_REPLACE, connection_->root(), connection_->atom(property),
                        XCB_ATOM_WINDOW, 32, static_cast<uint32_t>(windows.size()), windows.data());
    rootProperties_.emplace_back(property);
    sync();
}

void X11Scene::removeRootProperty(const char* property) {
    xcb_delete_property(connection_->get(), connection_->root(), connection_->atom(property));
    sync();
}

void X11Scene::sync() {
    // A width and height of 0 reach to the window's edges, so each window is filled again with its
    // background colour.
    for (const uint32_t window : windows_) xcb_clear_area(connection_->get(), 0, window, 0, 0, 0, 0);
    // A round trip: every request before it has been carried out.
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_->get(), xcb_get_input_focus(connection_->get()), nullptr));
}

namespace {

int runXrandr(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    // -1 stands for a program that did not start, did not finish in time or crashed, so callers
    // need only compare with 0.
    if (!process.waitForFinished(10000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString geometry(const QRect& pixels) {
    // Millimetres at about 96 dots per inch.
    return QStringLiteral("%1/%2x%3/%4+%5+%6")
        .arg(pixels.width())
        .arg(pixels.width() * 254 / 960)
        .arg(pixels.height())
        .arg(pixels.height() * 254 / 960)
        .arg(pixels.x())
        .arg(pixels.y());
}

}  // namespace

ScopedMonitors::ScopedMonitors(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {
    for (const Monitor& monitor : monitors_) {
        if (runXrandr({QStringLiteral("--setmonitor"), monitor.name, geometry(monitor.pixels), monitor.output}) != 0) {
            // One failure marks the whole set, but the remaining monitors are still tried, and the
            // destructor asks for every one to be deleted.
            ok_ = false;
        }
    }
}

ScopedMonitors::~ScopedMonitors() {
    for (auto it = monitors_.rbegin(); it != monitors_.rend(); ++it) {
        runXrandr({QStringLiteral("--delmonitor"), it->name});
    }
}

ChildRun runChildTests(const QString& filter, const QProcessEnvironment& extra) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORLUNE_CHILD_RUN"), QStringLiteral("1"));
    // `extra` goes in last, so it wins over both the inherited environment and the marker.
    for (const QString& key : extra.keys()) environment.insert(key, extra.value(key));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    ChildRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("the child run did not finish");
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    // An exit code means nothing after a crash, so a crash is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Only the variable's presence counts, not its value.
bool isChildRun() { return qEnvironmentVariableIsSet("ORLUNE_CHILD_RUN"); }
