/*
 * Draws one backdrop choice as a small still image. paint() sets up a transparent canvas clipped
 * to round corners, then takes one of two routes: the wallpaper choice returns early with a
 * centred symbol, and the rest get the sheet fill with glows over it.
 */
#include "settings/backdrop_tile.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/glow_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>

namespace BackdropTile {

QImage paint(Backdrop backdrop, ColorScheme scheme, double devicePixelRatio, QSizeF size) {
    // The canvas is counted in device pixels: 58 × 36 at a ratio of 2 is 116 × 72. Because the
    // ratio is set before the painter opens, all drawing below stays in points.
    const QSize pixels = (size * devicePixelRatio).toSize();
    QImage tile(pixels, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, and the clip keeps the later fills out of the corners.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area{QPointF(), size};
    painter.setClipPath(GlassPainter::roundedPath(area, kRadius));
    if (backdrop == Backdrop::wallpaper) {
        painter.fillRect(area, Palette::recess().resolved(scheme));
        const int box = SymbolIcons::glyphBox(13);
        const QPixmap glyph = SymbolIcons::tinted(QStringLiteral("photo.fill"), QSize(box, box),
                                                  Palette::dim().resolved(scheme), devicePixelRatio);
        painter.drawPixmap(QPointF(area.center().x() - box / 2.0, area.center().y() - box / 2.0), glyph);
        return tile;
    }
    painter.fillRect(area, Palette::sheet().resolved(scheme));
    // A miniature of the window's backdrop: its glows dimmed as the window dims them.
    painter.setOpacity(GlowPainter::kGlowOpacity);
    GlowPainter::paint(painter, pools(backdrop), area, GlowPainter::kTileReach, scheme);
    return tile;
}

}  // namespace BackdropTile
