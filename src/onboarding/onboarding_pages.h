#pragma once

#include "core/menu_bar_icon.h"

#include <QString>

class AppCommands;
class AppPreferences;
class IconSwitcher;
class QWidget;

// The introduction's four pages and the pieces they share. The welcome page
// holds the name field (object name "nameField"); the look page stores the
// theme, the application icon (through the switcher) and the tray runner the
// moment one is picked.
class OnboardingPages {
public:
    static QWidget* welcome();
    static QWidget* features();
    static QWidget* usage(const QString& captureShortcuts);
    static QWidget* look(AppPreferences& preferences, AppCommands& commands, IconSwitcher& icons);
};
