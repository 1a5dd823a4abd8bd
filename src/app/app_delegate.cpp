/*
 * Decides what happens when launching ends, when the last window closes and when a reopen is
 * requested. Preferences, policy and menu-bar holder are borrowed references that must outlive the
 * delegate, and they are read at each call, so a changed preference counts at once.
 */
#include "app/app_delegate.h"

#include "core/app_preferences.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_holder.h"
#include "platform/desktop/activation_policy.h"
#include "updates/install_to_applications.h"

#include <QApplication>
#include <QMainWindow>

AppDelegate::AppDelegate(const AppPreferences& preferences, ActivationPolicy& policy, const MenuBarHolder& menuBar,
                         std::function<void()> quit, QObject* parent)
    : QObject(parent), preferences_(preferences), policy_(policy), menuBar_(menuBar),
      install_(std::make_unique<InstallToApplications>(InstallContext::forThisProcess(std::move(quit)))) {}

// Defined here because destroying the unique_ptr needs the complete InstallToApplications type,
// which the header only declares.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    if (install_->offer()) return;

    // "onClose" ("menuBar") and "menuBarEnabled" (true) need no registration:
    // the settings store reads them with those defaults.
    const auto wanted =
        preferences_.menuBarOnly() ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular;
    // With the wanted policy already in place nothing is set, so activate() runs only on a change
    // to regular.
    if (policy_.policy() != wanted) {
        policy_.setPolicy(wanted);
        if (wanted == ActivationPolicy::Policy::regular) policy_.activate();
    }
    Q_EMIT launched();
}

bool AppDelegate::shouldTerminate(bool hasMenuBarItem, OnClose onClose) {
    return !hasMenuBarItem || onClose == OnClose::quit;
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const {
    const MenuBarController* controller = menuBar_.controller();
    // A missing controller counts as no item: the application then quits even if onClose is not
    // quit.
    return shouldTerminate(controller && controller->item(), preferences_.onClose());
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) return true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(widget)) continue;
        widget->showNormal();
        widget->raise();
        widget->activateWindow();
        // One main window is enough; the others stay as they are.
        break;
    }
    return true;
}
