#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The application's answers to the end of launching, to the last window
// closing and to a request to reopen.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Run at the end of launching; set by the application.
    std::function<void()> onLaunch;

    // The move offer, then the taskbar presence from "menuBarOnly", then onLaunch.
    void applicationDidFinishLaunching();

    // Quit when there is no menu-bar item, or when "onClose" is "quit".
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    static bool shouldTerminate(bool hasMenuBarItem, const QString& onClose);

    // With no visible window, brings back the first hidden main window.
    // Always true: the application's own reopen handling follows.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
};
