/*
 * Maps each tab to its title and symbol name, and a title back to its tab. The way back compares
 * against toRaw(), so each title is written only once.
 */
#include "settings/settings_tab.h"

QString toRaw(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::look: return QStringLiteral("Look");
    case SettingsTab::camera: return QStringLiteral("Camera");
    // The menu bar's item lives in the system tray here.
    case SettingsTab::menuBar: return QStringLiteral("Tray");
    case SettingsTab::access: return QStringLiteral("Shortcuts");
    case SettingsTab::about: return QStringLiteral("About");
    }
    // Reached only by a value outside the enum, since each tab has its case.
    return QStringLiteral("Look");
}

// The match is case-sensitive: "Tray" gives menuBar, while "tray" gives nothing.
std::optional<SettingsTab> settingsTabFromRaw(const QString& raw) {
    for (const SettingsTab tab : kAllSettingsTabs) {
        if (toRaw(tab) == raw) return tab;
    }
    return std::nullopt;
}

QString symbolName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::look: return QStringLiteral("paintbrush");
    case SettingsTab::camera: return QStringLiteral("camera");
    case SettingsTab::menuBar: return QStringLiteral("menubar.rectangle");
    case SettingsTab::access: return QStringLiteral("key");
    case SettingsTab::about: return QStringLiteral("info.circle");
    }
    return {};
}
