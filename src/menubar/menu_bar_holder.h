#pragma once

#include <QPointer>

class ActivationPolicy;
class AppPreferences;
class MenuBarController;

// The home of the menu-bar controller, empty until start-up stores the
// controller it made. The application owns one and hands it to whoever
// follows the menu-bar settings.
class MenuBarHolder {
public:
    MenuBarHolder(ActivationPolicy& policy, const AppPreferences& preferences);

    MenuBarController* controller() const;
    void setController(MenuBarController* controller);

    // Keeps the application out of the taskbar when `hidden` is true and a
    // menu-bar item exists (else it could not be reached at all); a change
    // back to regular also brings the application to the front.
    void applyDockVisibility(bool hidden);

    // Shows, refreshes or removes the menu-bar item as "menuBarEnabled" says.
    void syncVisibility();

private:
    ActivationPolicy& policy_;
    const AppPreferences& preferences_;
    QPointer<MenuBarController> controller_;
};
