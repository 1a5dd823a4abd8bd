#pragma once

#include "platform/x11/x11_connection.h"

#include <QByteArray>
#include <QColor>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Windows a test puts on the X server itself, on a connection of its own, so
// the code under test sees ordinary clients. Everything made is destroyed
// with the scene.
class X11Scene {
public:
    struct NewWindow {
        QRect rect;
        QColor colour;
        std::optional<QString> title;      // _NET_WM_NAME and WM_NAME
        std::optional<QString> className;  // WM_CLASS "orlune-test\0<class>\0"
        bool overrideRedirect = false;
    };

    X11Scene();
    ~X11Scene();

    const X11Connection& connection() const { return *connection_; }

    // Maps a window filled with its colour and waits until the server has it.
    uint32_t addWindow(const NewWindow& wanted);
    // Sets a property of the root window (a fake window manager's list).
    void setRootWindows(const char* property, const std::vector<uint32_t>& windows);
    void removeRootProperty(const char* property);

    // Paints and syncs: the server has drawn every window once this returns.
    void sync();

private:
    std::unique_ptr<X11Connection> connection_;
    std::vector<uint32_t> windows_;
    std::vector<QByteArray> rootProperties_;
};

// Monitors added with `xrandr --setmonitor` for as long as the object lives.
// The server drops them when its last client leaves, so they stay only while
// this process is connected; clients that connect afterwards see them.
class ScopedMonitors {
public:
    struct Monitor {
        QString name;
        QRect pixels;
        QString output;  // "none" for a monitor without an output
    };

    explicit ScopedMonitors(std::vector<Monitor> monitors);
    ~ScopedMonitors();
    bool ok() const { return ok_; }

private:
    std::vector<Monitor> monitors_;
    bool ok_ = true;
};

// Runs test cases of this same binary in a new process (disabled cases run
// too), with extra environment: for what must be true before a process
// connects to the X server. Gives the exit code and the output.
struct ChildRun {
    int exitCode = -1;
    QString output;
};
ChildRun runChildTests(const QString& filter, const QProcessEnvironment& extra = {});

// True inside a process started by runChildTests.
bool isChildRun();
