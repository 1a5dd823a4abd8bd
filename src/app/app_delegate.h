#pragma once

#include "core/preference_choices.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ActivationPolicy;
class InstallToApplications;
class AppPreferences;
class MenuBarHolder;

// The application's answers to the end of launching, to the last window
// closing and to a request to reopen.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // `quit` ends the application as Quit does, after the move offer handed
    // over to the installed copy.
    AppDelegate(const AppPreferences& preferences, ActivationPolicy& policy, const MenuBarHolder& menuBar,
                std::function<void()> quit = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The move offer, then the taskbar presence from "menuBarOnly", then `launched`.
    void applicationDidFinishLaunching();

    // Quit when there is no menu-bar item, or when closing is set to quit.
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    static bool shouldTerminate(bool hasMenuBarItem, OnClose onClose);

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
    std::unique_ptr<InstallToApplications> install_;
};
