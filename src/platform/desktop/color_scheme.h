#pragma once

#include <QString>

#include <optional>

// The two appearances the interface is drawn in. The window follows the
// "appearance" setting; floating panels are handed one explicitly.
enum class ColorScheme { light, dark };

inline QString toRaw(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

inline std::optional<ColorScheme> colorSchemeFromRaw(const QString& raw) {
    if (raw == QLatin1String("light")) return ColorScheme::light;
    if (raw == QLatin1String("dark")) return ColorScheme::dark;
    return std::nullopt;
}
