#pragma once

#include <QString>

#include <array>
#include <optional>

// The four tabs of the window, in the top bar's order.
enum class NavTab { camera, gallery, screen, settings };

inline constexpr std::array kAllNavTabs{NavTab::camera, NavTab::gallery, NavTab::screen, NavTab::settings};

QString toRaw(NavTab tab);  // "camera", "gallery", "screen", "settings"
std::optional<NavTab> navTabFromRaw(const QString& raw);
QString title(NavTab tab);   // "Camera", "Photos", "Screen", "Settings"
QString symbol(NavTab tab);  // the symbol name, see SymbolIcons
