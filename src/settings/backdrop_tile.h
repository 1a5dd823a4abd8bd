#pragma once

#include "platform/desktop/color_scheme.h"
#include "ui/painting/backdrop.h"

#include <QImage>
#include <QSize>

// A backdrop's tile in the Look tab's backdrop row.
namespace BackdropTile {

inline constexpr QSize kSize{58, 36};
inline constexpr double kRadius = 8;

// The tile, 58 × 36 points (or `size`) with corners of 8: the sheet colour
// under one glow per colour pool; the wallpaper choice a picture symbol on
// the recessed fill.
QImage paint(Backdrop backdrop, ColorScheme scheme, double devicePixelRatio = 1.0, QSizeF size = QSizeF(kSize));

}  // namespace BackdropTile
