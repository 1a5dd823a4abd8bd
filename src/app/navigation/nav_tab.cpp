/*
 * Maps each tab to its fixed display title and symbol name, without translation.
 */
#include "app/navigation/nav_tab.h"

QString title(NavTab tab) {
    switch (tab) {
    case NavTab::camera: return QStringLiteral("Camera");
    case NavTab::gallery: return QStringLiteral("Photos");
    case NavTab::screen: return QStringLiteral("Screen");
    case NavTab::settings: return QStringLiteral("Settings");
    }
    // A value with no case gives an empty string. Without a default label, compilers can warn when
    // a new tab is left out.
    return {};
}

QString symbol(NavTab tab) {
    switch (tab) {
    case NavTab::camera: return QStringLiteral("camera.fill");
    case NavTab::gallery: return QStringLiteral("photo.on.rectangle.angled");
    case NavTab::screen: return QStringLiteral("record.circle");
    case NavTab::settings: return QStringLiteral("gearshape.fill");
    }
    return {};
}
