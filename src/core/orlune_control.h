#pragma once

#include <QString>

#include <array>
#include <optional>

// The quick controls of the camera screen, in the order the screen lays
// them out. Each button shows OrluneState::controlValue under its title, is
// lit while OrluneState::isControlActive holds and calls OrluneState::toggle.
enum class OrluneControl { flash, depth, timer, exposure, styles, aspect, nightMode, grid, level, format, burst };

inline constexpr std::array kAllOrluneControls{
    OrluneControl::flash,  OrluneControl::depth,     OrluneControl::timer, OrluneControl::exposure,
    OrluneControl::styles, OrluneControl::aspect,    OrluneControl::nightMode, OrluneControl::grid,
    OrluneControl::level,  OrluneControl::format,    OrluneControl::burst};

// The control's id ("flash", "nightMode", …).
QString toRaw(OrluneControl control);

// Exact, case-sensitive match of an id; anything else gives nothing.
std::optional<OrluneControl> orluneControlFromRaw(const QString& raw);

// The button's caption in capitals ("FLASH", "NIGHT MODE", …).
QString title(OrluneControl control);

// The symbol name of the button's glyph.
QString symbol(OrluneControl control);
