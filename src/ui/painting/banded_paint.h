#pragma once

#include <functional>

class QPainter;
class QWidget;

// Qt's raster engine hands any fill of more than about a hundred spans to
// its thread pool and waits for the pool; a scroll bar as tall as a window,
// or the anti-aliased edge of a capsule, pays that wake-up and wait on every
// paint, more than drawing it costs. A banded widget runs its own paint once
// per band of a few rows, with Qt's clip for the widget narrowed to the
// band, so the painting thread fills each band itself; the widget draws as it
// always does, unaware. On a scaled screen it paints in one piece as before.
namespace BandedPaint {

// Rows per band for a scroll bar: below the raster engine's threshold for
// one fill a row wide.
inline constexpr int kScrollBarRows = 90;

// From now on `widget` paints in bands of `rows` device rows.
void apply(QWidget& widget, int rows);

// From a widget's own paint event, with no painter open on it: runs `draw`
// once per band of `rows` device rows, each time with a new painter confined
// to the band (the rest of the paint can then follow in one piece).
void paint(QWidget& widget, int rows, const std::function<void(QPainter&)>& draw);

}  // namespace BandedPaint
