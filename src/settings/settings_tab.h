#pragma once

#include <QString>

#include <array>
#include <optional>

// The tabs of the settings screen, in the order of its tab bar. The raw
// value is the title the bar shows.
enum class SettingsTab { look, camera, menuBar, access, about };

inline constexpr std::array kAllSettingsTabs{SettingsTab::look, SettingsTab::camera, SettingsTab::menuBar,
                                             SettingsTab::access, SettingsTab::about};

// "Look", "Camera", "Tray", "Shortcuts", "About".
QString toRaw(SettingsTab tab);
// Exactly the five titles; anything else gives nothing.
std::optional<SettingsTab> settingsTabFromRaw(const QString& raw);
// The symbol before the title.
QString symbolName(SettingsTab tab);
