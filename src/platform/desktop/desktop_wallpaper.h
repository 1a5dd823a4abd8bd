#pragma once

#include "platform/desktop/color_scheme.h"

#include <QString>

#include <functional>
#include <optional>

// Finds the file of the desktop picture. GNOME keeps it in the setting
// org.gnome.desktop.background picture-uri (picture-uri-dark in a dark
// appearance); other desktops offer no such setting and give nothing.
using WallpaperLocator = std::function<std::optional<QString>(ColorScheme)>;

namespace DesktopWallpaper {

// Reads GNOME's setting through gsettings (an argument list, no shell).
std::optional<QString> gnomePictureFile(ColorScheme scheme);

// A local file from a gsettings value such as 'file:///usr/share/a.jpg';
// nothing for other schemes, empty values or files that do not exist.
std::optional<QString> pictureFileFromSetting(const QString& value);

}  // namespace DesktopWallpaper
