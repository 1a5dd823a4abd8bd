#pragma once

#include <QString>

class AppPreferences;

// The application icon the user chose.
class IconSwitcher {
public:
    // Puts back the icon named by "selectedIcon": when it is set, is not
    // "midnight" and names a readable picture in the resources' "Icons"
    // folder, it becomes the application icon. Otherwise nothing changes.
    static void applySavedAtLaunch(const AppPreferences& preferences);

    // The picture file of an icon name; empty for a name that is not a plain
    // file name or has no picture.
    static QString iconFile(const QString& name, const QString& iconsFolder);
};
