#pragma once

#include <QPointer>

class MenuBarController;

// The process-wide home of the menu-bar controller, empty until start-up
// stores the controller it made.
class MenuBarHolder {
public:
    static MenuBarHolder& shared();

    MenuBarController* controller() const;
    void setController(MenuBarController* controller);

    // Keeps the application out of the taskbar when `hidden` is true and a
    // menu-bar item exists (else it could not be reached at all); a change
    // back to regular also brings the application to the front.
    void applyDockVisibility(bool hidden);

    // Shows, refreshes or removes the menu-bar item as "menuBarEnabled" says.
    void syncVisibility();

private:
    MenuBarHolder() = default;
    QPointer<MenuBarController> controller_;
};
