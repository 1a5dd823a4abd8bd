#pragma once

#include <QObject>
#include <QString>

class ActivationPolicy;
class AppPreferences;
class MenuBarHolder;

// The application's answers to the end of launching, to the last window
// closing and to a request to reopen.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(const AppPreferences& preferences, ActivationPolicy& policy, const MenuBarHolder& menuBar,
                QObject* parent = nullptr);

    // The move offer, then the taskbar presence from "menuBarOnly", then `launched`.
    void applicationDidFinishLaunching();

    // Quit when there is no menu-bar item, or when "onClose" is "quit".
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    static bool shouldTerminate(bool hasMenuBarItem, const QString& onClose);

    // With no visible window, brings back the first hidden main window.
    // Always true: the application's own reopen handling follows.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

Q_SIGNALS:
    // At the end of launching, unless the move offer took over.
    void launched();

private:
    const AppPreferences& preferences_;
    ActivationPolicy& policy_;
    const MenuBarHolder& menuBar_;
};
