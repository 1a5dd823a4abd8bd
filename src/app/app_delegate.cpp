#include "app/app_delegate.h"

#include "core/app_preferences.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_holder.h"
#include "platform/activation_policy.h"
#include "updates/install_to_applications.h"

#include <QApplication>
#include <QMainWindow>

void AppDelegate::applicationDidFinishLaunching() {
    if (InstallToApplications::offer()) return;

    // "onClose" ("menuBar") and "menuBarEnabled" (true) need no registration:
    // the settings store reads them with those defaults.
    const AppPreferences preferences;
    const auto wanted =
        preferences.menuBarOnly() ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular;
    auto& policy = ActivationPolicy::instance();
    if (policy.policy() != wanted) {
        policy.setPolicy(wanted);
        if (wanted == ActivationPolicy::Policy::regular) policy.activate();
    }
    if (onLaunch) onLaunch();
}

bool AppDelegate::shouldTerminate(bool hasMenuBarItem, const QString& onClose) {
    return !hasMenuBarItem || onClose == QLatin1String("quit");
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const {
    const MenuBarController* controller = MenuBarHolder::shared().controller();
    return shouldTerminate(controller && controller->item(), AppPreferences().onCloseName());
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) return true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(widget)) continue;
        widget->showNormal();
        widget->raise();
        widget->activateWindow();
        break;
    }
    return true;
}
