#pragma once

#include "core/preference_choices.h"

#include <QColor>
#include <QPointF>

#include <vector>

// One colour pool of a backdrop: a colour fading out from a centre given in
// unit coordinates of the painted area (0 at the left and top edges, 1 at the
// right and bottom; slightly outside places it beyond an edge) over a radius
// factor that GlowPainter turns into points (900 per unit in the window, 62
// on a settings tile).
struct ColourPool {
    QColor color;
    QPointF centre;
    double radius;
};

// The pools of a backdrop, in drawing order; plain and wallpaper have none.
const std::vector<ColourPool>& pools(Backdrop backdrop);
