/*
 * Keeps a fixed table of the colour pools that make up each backdrop. The lists are built on the
 * first call and live until the program ends, so a caller may hold on to the reference. An empty
 * list tells it that there are no pools to draw.
 */
#include "ui/painting/backdrop.h"

namespace {

// No alpha is given, so the colour starts out fully opaque.
ColourPool pool(float r, float g, float b, double x, double y, double radius) {
    return ColourPool{QColor::fromRgbF(r, g, b), QPointF(x, y), radius};
}

}  // namespace

const std::vector<ColourPool>& pools(Backdrop backdrop) {
    static const std::vector<ColourPool> none;
    // The first entry has its centre at 0.15, 0.05: on an area of 1000 by 800 that is 150, 40. The
    // last has its y at 1.02, which is 816, just below the bottom edge.
    static const std::vector<ColourPool> sunrise{
        pool(0.42f, 0.73f, 0.96f, 0.15, 0.05, 0.95), pool(0.58f, 0.45f, 0.85f, 0.92, 0.08, 0.80),
        pool(1.00f, 0.62f, 0.25f, 0.72, 0.62, 0.85), pool(1.00f, 0.84f, 0.55f, 0.25, 0.55, 0.70),
        pool(0.16f, 0.33f, 0.62f, 0.35, 1.02, 0.65)};
    static const std::vector<ColourPool> dusk{
        pool(0.20f, 0.62f, 0.62f, 0.85, 0.08, 0.90), pool(0.95f, 0.35f, 0.58f, 0.28, 0.72, 0.85),
        pool(0.98f, 0.78f, 0.68f, 0.72, 0.85, 0.70), pool(0.18f, 0.18f, 0.28f, 0.04, 0.12, 0.60)};
    static const std::vector<ColourPool> bloom{
        pool(0.98f, 0.52f, 0.78f, 0.08, 0.12, 0.80), pool(1.00f, 0.82f, 0.35f, 0.48, 0.08, 0.70),
        pool(0.45f, 0.88f, 0.78f, 0.95, 0.25, 0.75), pool(0.25f, 0.55f, 0.98f, 0.55, 0.78, 0.80),
        pool(0.72f, 0.52f, 0.95f, 0.05, 0.92, 0.70)};
    static const std::vector<ColourPool> ember{
        pool(1.00f, 0.45f, 0.20f, 0.12, 0.10, 0.90), pool(0.92f, 0.22f, 0.32f, 0.88, 0.35, 0.85),
        pool(1.00f, 0.72f, 0.35f, 0.50, 0.88, 0.80), pool(0.48f, 0.12f, 0.22f, 0.05, 0.95, 0.60)};
    static const std::vector<ColourPool> orchid{
        pool(0.62f, 0.25f, 0.92f, 0.10, 0.12, 0.90), pool(0.30f, 0.22f, 0.88f, 0.85, 0.45, 0.90),
        pool(0.85f, 0.40f, 0.95f, 0.55, 0.85, 0.75), pool(0.12f, 0.10f, 0.35f, 0.95, 0.95, 0.65)};
    static const std::vector<ColourPool> mint{
        pool(0.35f, 0.85f, 0.70f, 0.15, 0.15, 0.85), pool(0.25f, 0.62f, 0.80f, 0.88, 0.30, 0.85),
        pool(0.55f, 0.92f, 0.82f, 0.60, 0.90, 0.70), pool(0.08f, 0.25f, 0.30f, 0.05, 0.92, 0.60)};
    static const std::vector<ColourPool> graphite{
        pool(0.22f, 0.27f, 0.33f, 0.35, 0.08, 0.90), pool(0.10f, 0.13f, 0.17f, 0.85, 0.55, 0.85),
        pool(0.16f, 0.22f, 0.30f, 0.12, 0.88, 0.70)};

    switch (backdrop) {
    case Backdrop::sunrise: return sunrise;
    case Backdrop::dusk: return dusk;
    case Backdrop::bloom: return bloom;
    case Backdrop::ember: return ember;
    case Backdrop::orchid: return orchid;
    case Backdrop::mint: return mint;
    case Backdrop::graphite: return graphite;
    // Named here and not left to a default, so that a compiler can point out a backdrop added
    // without a case.
    case Backdrop::plain:
    case Backdrop::wallpaper: return none;
    }
    // Reached only by a value that matches no case above.
    return none;
}
