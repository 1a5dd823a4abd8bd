#include "app/navigation/nav_tab.h"

QString toRaw(NavTab tab) {
    switch (tab) {
    case NavTab::camera: return QStringLiteral("camera");
    case NavTab::gallery: return QStringLiteral("gallery");
    case NavTab::screen: return QStringLiteral("screen");
    case NavTab::settings: return QStringLiteral("settings");
    }
    return QStringLiteral("camera");
}

std::optional<NavTab> navTabFromRaw(const QString& raw) {
    for (const NavTab tab : kAllNavTabs)
        if (toRaw(tab) == raw) return tab;
    return std::nullopt;
}

QString title(NavTab tab) {
    switch (tab) {
    case NavTab::camera: return QStringLiteral("Camera");
    case NavTab::gallery: return QStringLiteral("Photos");
    case NavTab::screen: return QStringLiteral("Screen");
    case NavTab::settings: return QStringLiteral("Settings");
    }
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
