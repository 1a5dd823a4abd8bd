#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The window backdrop, stored by its raw value in the setting "backdrop".
enum class Backdrop { plain, sunrise, dusk, bloom, ember, orchid, mint, graphite, wallpaper };

// Every backdrop, in the order the settings screen lists them.
inline constexpr std::array kAllBackdrops{Backdrop::plain,  Backdrop::sunrise, Backdrop::dusk,
                                          Backdrop::bloom,  Backdrop::ember,   Backdrop::orchid,
                                          Backdrop::mint,   Backdrop::graphite, Backdrop::wallpaper};

// The raw value, also the backdrop's id.
QString toRaw(Backdrop backdrop);

// Exactly the nine raw values; anything else gives nothing (the reader then
// uses plain).
std::optional<Backdrop> backdropFromRaw(const QString& raw);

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
