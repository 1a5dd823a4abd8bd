/*
 * Paints gallery items as tiles or as rows, with their captions, featured look and selection
 * marks. Both painters ask the thumbnail source for the picture on each paint and return true
 * while it is still loading. Finished drawings are kept in one cache shared by tiles and rows,
 * under keys naming everything they were drawn from, so a changed picture, size, pixel ratio or
 * accent simply leads to another entry. Tinted symbols have a store of their own in symbol(). What
 * changes from paint to paint, such as the busy dots, is drawn directly and not kept.
 */
#include "gallery_ui/capture_cells.h"

#include "core/cover_placement.h"
#include "core/thumbnail_source.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"
#include "ui/painting/thumbnail_painting.h"

#include <QCache>
#include <QHash>
#include <QIcon>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>
#include <functional>

namespace CaptureCells {
namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QFont font(int pixels, QFont::Weight weight) { return pixelFont(QFont(), pixels, weight); }

void drawSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour) {
    painter.drawPixmap(box.topLeft(), symbol(name, QSize(qRound(box.width()), qRound(box.height())), colour,
                                             painter.device()->devicePixelRatioF()));
}

// "checkmark.circle.fill": a filled disc with the check cut out of it (drawn
// here, because tinting the symbol's picture would fill the check too).
void drawCheckCircle(QPainter& painter, const QRectF& box, const QColor& colour, const QColor& check) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    QPainterPath tick;
    // The corners of the tick are fractions of the box, so it scales with the disc.
    tick.moveTo(box.left() + box.width() * 0.29, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.67);
    tick.lineTo(box.left() + box.width() * 0.72, box.top() + box.height() * 0.37);
    // The stroke is 11 % of the width, about 1.4 px in a 13 px box; below about 11 px the floor of
    // 1.2 takes over.
    painter.setPen(QPen(check, std::max(1.2, box.width() * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

// The picture covering `size` device pixels, centred and cut to it.
QImage coverImage(const QImage& picture, const QSize& size, double ratio) {
    QImage cut = coverCrop(picture, (QSizeF(size) * ratio).toSize());
    if (cut.isNull()) return {};
    // A 68×51 cell at ratio 2 gives an image of 136×102 pixels; with the ratio set on it, it still
    // draws at 68×51.
    cut.setDevicePixelRatio(ratio);
    return cut;
}

// Drawings kept between paints, by what they were drawn from; the cost is
// in kilobytes. Only the main thread paints.
QCache<QString, QImage>& keptDrawings() {
    // The limit is 64 MB, as costs are counted in kilobytes; the drawings used least recently go
    // first.
    static QCache<QString, QImage> kept(64 * 1024);
    return kept;
}

// Stores a drawing and returns a pointer into the cache, or null when it costs more than the whole
// cache. A later insertion may evict the drawing, so callers must use the pointer before keeping
// anything else.
const QImage* keep(const QString& key, QImage image) {
    // At four bytes a pixel, 136×102 pixels cost 54. The floor of 1 keeps tiny drawings from
    // counting as free.
    const qsizetype kilobytes = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    auto* kept = new QImage(std::move(image));
    // The cache owns the copy from here; too large a drawing is not kept.
    if (!keptDrawings().insert(key, kept, kilobytes)) return nullptr;
    return kept;
}

// The kind keeps different drawings of one item apart. `source` is the picture's cacheKey where a
// picture is involved, so a reloaded picture misses the old entry; other drawings pass 0 or a
// small flag.
QString keyOf(const char* kind, const QString& url, const QSize& size, double ratio, qint64 source) {
    return QStringLiteral("%1|%2|%3x%4|%5|%6")
        .arg(QLatin1String(kind), url)
        .arg(size.width())
        .arg(size.height())
        .arg(ratio)
        .arg(source);
}

// The picture (or its placeholder, failure symbol or busy dots) in `area`,
// clipped to `shape`; true while it loads. The picture scaled to its cell is
// kept, so a repaint does not scale it again.
bool drawThumbnail(QPainter& painter, const QRectF& area, const QPainterPath& shape, const GalleryItem& item,
                   ThumbnailSource& cache, const Look& look, ColorScheme scheme) {
    painter.save();
    // Intersecting keeps the clip the caller has set, for instance that of the area being
    // repainted.
    painter.setClipPath(shape, Qt::IntersectClip);
    const QRect frame = area.toAlignedRect();
    ThumbnailPainting::drawPlaceholder(painter, frame, scheme);
    const QImage picture = cache.thumbnail(item.url, item.isVideo);
    // No picture means either still loading or failed; only the first counts as loading.
    const bool loading = picture.isNull() && !cache.isFailed(item.url);
    if (!picture.isNull()) {
        const double ratio = painter.device()->devicePixelRatioF();
        const QString key = keyOf("cover", item.url, frame.size(), ratio, picture.cacheKey());
        const QImage* cover = keptDrawings().object(key);
        if (!cover) cover = keep(key, coverImage(picture, frame.size(), ratio));
        // Null means the scaled picture was too large for the cache, so the original is scaled
        // directly for this paint.
        if (cover)
            painter.drawImage(frame.topLeft(), *cover);
        else
            ThumbnailPainting::drawPicture(painter, frame, picture, true);
    } else if (loading)
        ThumbnailPainting::drawBusyDots(painter, frame, look.busyPhase);
    else
        ThumbnailPainting::drawFailureSymbol(painter, frame, item.isVideo, scheme);
    painter.restore();
    return loading;
}

// A tile's picture (or, for a null picture, the placeholder) cut to the
// rounded shape, under the dark band at its foot and inside the hairline
// border. Drawn at the tile's own size with (0, 0) at its corner.
QImage tileArt(const QSize& tile, double ratio, const QImage& picture, ColorScheme scheme) {
    QImage art((QSizeF(tile) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    art.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the corners outside the rounded shape have to stay
    // clear.
    art.fill(Qt::transparent);
    QPainter painter(&art);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(QPointF(0, 0), QSizeF(tile));
    const QRectF area = outer.adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
    const QPainterPath shape = rounded(area, 11);

    painter.save();
    painter.setClipPath(shape);
    const QRect frame = area.toAlignedRect();
    ThumbnailPainting::drawPlaceholder(painter, frame, scheme);
    if (!picture.isNull()) painter.drawImage(frame.topLeft(), coverImage(picture, frame.size(), ratio));
    // The shade under the time: clear at its top, and from the top of the
    // letters down dark enough that the white time reads on a white photo.
    QRectF band(area.left(), area.bottom() - 34, area.width(), 34);
    QLinearGradient gradient(band.center().x(), band.top(), band.center().x(), band.bottom());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    // The full shade is reached 42 % down the 34 px band, about 14 px from its top. The caption
    // starts at 15 px: its baseline is 7 px above the foot and its ascent takes 12.
    gradient.setColorAt(0.42, QColor(0, 0, 0, int(0.6 * 255)));
    gradient.setColorAt(1, QColor(0, 0, 0, int(0.6 * 255)));
    painter.fillRect(band, gradient);
    painter.restore();

    painter.setPen(QPen(QColor(255, 255, 255, 26), 0.5));
    painter.setBrush(Qt::NoBrush);
    // A 0.5 px line centred 0.25 px inside the edge covers just the outermost half pixel of the
    // picture.
    painter.drawPath(rounded(area.adjusted(0.25, 0.25, -0.25, -0.25), 11));
    return art;
}

// The caption of a tile: for a movie its glyph, then the time; white with a
// slight shadow. The image's origin is at the caption's left end, on its
// baseline minus kCaptionAscent.
constexpr int kCaptionAscent = 12;
// With the baseline 7 px above the picture's foot, a descent of 5 leaves 2 px free below the
// caption image.
constexpr int kCaptionDescent = 5;

QImage captionArt(const QString& time, bool isVideo, double ratio) {
    const QFont timeFont = font(10, QFont::DemiBold);
    const QFontMetricsF metrics(timeFont);
    const double glyphWidth = isVideo ? 9 + 4 : 0;
    // For a movie whose time measures 30.4 px, 13 + 30.4 is rounded up to 44 and 2 are added: 46
    // px wide and 17 high.
    const QSize size(int(std::ceil(glyphWidth + metrics.horizontalAdvance(time))) + 2, kCaptionAscent + kCaptionDescent);
    QImage art((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    art.setDevicePixelRatio(ratio);
    art.fill(Qt::transparent);
    QPainter painter(&art);
    painter.setRenderHint(QPainter::Antialiasing);
    const double baseline = kCaptionAscent;
    double x = 0;
    if (isVideo) {
        const QRectF glyph(x, baseline - metrics.ascent() + 1, 9, 9);
        // The shadow goes first, half a pixel lower, so that the white glyph covers all but its
        // lower edge. The time below is drawn the same way.
        drawSymbol(painter, QStringLiteral("video.fill"), glyph.translated(0, 0.5), QColor(0, 0, 0, 153));
        drawSymbol(painter, QStringLiteral("video.fill"), glyph, Qt::white);
        x += glyphWidth;
    }
    painter.setFont(timeFont);
    painter.setPen(QColor(0, 0, 0, 153));
    painter.drawText(QPointF(x, baseline + 0.5), time);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(x, baseline), time);
    return art;
}

// Calls `make` only when the key is not in the cache. The result may be null for a drawing too
// large to keep, and the pointer holds only until the next insertion, so paintTile draws each one
// before asking for another.
const QImage* keptOrMade(const QString& key, const std::function<QImage()>& make) {
    if (const QImage* kept = keptDrawings().object(key)) return kept;
    return keep(key, make());
}

// The featured tile's soft shadow (black at 35 %, 8 pt, 3 pt down) and its
// accent ring, which lies in the margin around the picture; drawn for the
// tile's area grown by kFeaturedBleed.
constexpr QMargins kFeaturedBleed(10, 10, 10, 14);

QImage featuredArt(const QSize& tile, double ratio) {
    // The bleed adds 20 px to the width and 24 to the height, the larger share at the bottom,
    // where the shadow falls.
    const QSize size = tile.grownBy(kFeaturedBleed);
    QImage art((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    art.setDevicePixelRatio(ratio);
    art.fill(Qt::transparent);
    QPainter painter(&art);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(QPointF(kFeaturedBleed.left(), kFeaturedBleed.top()), QSizeF(tile));
    const QRectF area = outer.adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
    // Eight nested shapes imitate a blur. Each adds black at alpha 11 of 255, about 4 %; the
    // widest reaches 4 px out, and where all eight overlap the shade builds up to about 30 %.
    for (int step = 8; step >= 1; step -= 1) {
        const QColor shade(0, 0, 0, int(0.35 * 255 / 8));
        painter.fillPath(rounded(area.translated(0, 3).adjusted(-step * 0.5, -step * 0.5, step * 0.5, step * 0.5),
                                 11 + step * 0.5),
                         shade);
    }
    painter.setPen(QPen(Palette::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2 px pen runs 1 px inside the tile's edge, so the ring fills exactly the outermost 2 px
    // of the tile.
    painter.drawPath(rounded(outer.adjusted(1, 1, -1, -1), 13.5));
    return art;
}

}  // namespace

// Returns a symbol tinted and rendered for the given pixel ratio, rendering it only the first
// time. The icon theme's name is part of the key, so a change of theme does not bring back
// pictures of the old one.
QPixmap symbol(const QString& name, QSize size, const QColor& colour, double devicePixelRatio) {
    static QHash<QString, QPixmap> rendered;
    const QString key = QStringLiteral("%1|%2x%3|%4|%5|%6")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(colour.rgba())
                            .arg(devicePixelRatio)
                            .arg(QIcon::themeName());
    auto found = rendered.constFind(key);
    if (found == rendered.constEnd()) {
        // The store is emptied as a whole once it holds more than 128 pictures. That invalidates
        // `found`, which the insertion below sets again.
        if (rendered.size() > 128) rendered.clear();
        found = rendered.insert(key, SymbolIcons::tinted(name, size, colour, devicePixelRatio));
    }
    return *found;
}

// In an English locale a movie of 2,500,000 bytes reads "Video · 2.5 MB", as SI units count in
// thousands.
QString sizeLabel(const GalleryItem& item) {
    return (item.isVideo ? QStringLiteral("Video") : QStringLiteral("Photo")) + QStringLiteral(" · ") +
           QLocale().formattedDataSize(item.bytes, 1, QLocale::DataSizeSIFormat);
}

QString dateLabel(const QDateTime& created) {
    const QLocale locale;
    return locale.toString(created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(created.time(), QLocale::ShortFormat);
}

// Layers the tile from back to front: featured shadow and ring, picture, busy dots or failure
// symbol, caption, selection mark. Returns true while the picture loads, which is when the busy
// dots were drawn.
bool paintTile(QPainter& painter, const QRect& frame, const GalleryItem& item, ThumbnailSource& cache,
               const Look& look, const QWidget* widget) {
    const ColorScheme scheme = Palette::colorSchemeOf(widget);
    const double ratio = painter.device()->devicePixelRatioF();
    if (look.featured) {
        // The accent colour takes the place of the address in the key, so a new accent gets a new
        // ring and all featured tiles of one size share a drawing.
        const QString key = keyOf("featured", Palette::accent().name(QColor::HexArgb), frame.size(), ratio, 0);
        if (const QImage* art = keptOrMade(key, [&] { return featuredArt(frame.size(), ratio); }))
            painter.drawImage(frame.topLeft() - QPoint(kFeaturedBleed.left(), kFeaturedBleed.top()), *art);
    }

    // The picture's drawing is kept while the cache hands out that picture;
    // the placeholder's is one for every tile of a size.
    const QImage picture = cache.thumbnail(item.url, item.isVideo);
    const bool loading = picture.isNull() && !cache.isFailed(item.url);
    // The scheme belongs in both keys because the placeholder is painted under the picture too.
    // Loading and failed tiles share one placeholder; what tells them apart is drawn over it
    // afterwards.
    const QString key = picture.isNull()
                            ? keyOf("placeholder", QString::number(int(scheme)), frame.size(), ratio, 0)
                            : keyOf("tile", item.url, frame.size(), ratio, picture.cacheKey()) +
                                  QString::number(int(scheme));
    if (const QImage* art = keptOrMade(key, [&] { return tileArt(frame.size(), ratio, picture, scheme); }))
        painter.drawImage(frame.topLeft(), *art);

    // Until the picture is there: the busy dots, or the failure symbol, over
    // the middle of the placeholder.
    const QRectF area = QRectF(frame).adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
    if (picture.isNull()) {
        if (loading)
            ThumbnailPainting::drawBusyDots(painter, area.toAlignedRect(), look.busyPhase);
        else
            ThumbnailPainting::drawFailureSymbol(painter, area.toAlignedRect(), item.isVideo, scheme);
    }

    const QString time = QLocale().toString(item.created.time(), QLocale::ShortFormat);
    // The size stays empty, as it follows from the text. The last part is 0 or 1 for photo or
    // movie, so a photo and a movie taken at the same minute do not share a caption.
    const QString captionKey = keyOf("caption", time, {}, ratio, item.isVideo);
    if (const QImage* caption = keptOrMade(captionKey, [&] { return captionArt(time, item.isVideo, ratio); })) {
        // Inside the picture's 9 pt side inset, its baseline 7 pt above the foot.
        const QRectF room = area.adjusted(9, 0, -9, 0);
        // The image's top lies the ascent above the baseline, 19 px above the picture's foot.
        const QPointF at(room.left(), area.bottom() - 7 - kCaptionAscent);
        // A clip is set only for a caption wider than the room, which is then cut at the right.
        if (caption->deviceIndependentSize().width() <= room.width()) {
            painter.drawImage(at, *caption);
        } else {
            painter.save();
            painter.setClipRect(room, Qt::IntersectClip);
            painter.drawImage(at, *caption);
            painter.restore();
        }
    }
    if (look.selecting)
        paintSelectionMark(painter, QRect(frame.right() + 1 - kMarkSide, frame.top(), kMarkSide, kMarkSide),
                           look.selected);
    return loading;
}

// Paints the row straight to the painter: background, thumbnail, date over size, then the marks at
// the right. Of these only the scaled thumbnail and the symbols come from a store. Returns true
// while the thumbnail loads.
bool paintRow(QPainter& painter, const QRect& frame, const GalleryItem& item, ThumbnailSource& cache,
              const Look& look, const QWidget* widget) {
    const ColorScheme scheme = Palette::colorSchemeOf(widget);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(frame);
    QColor tint = Palette::accent();
    tint.setAlphaF(0.12f);
    painter.fillPath(rounded(outer, 9), look.featured ? tint : Palette::recess().resolved(scheme));
    if (look.featured) {
        QColor border = Palette::accent();
        border.setAlphaF(0.5f);
        painter.setPen(QPen(border, 1));
        // The half pixel inset puts the 1 px border on whole pixels inside the row's edge.
        painter.drawPath(rounded(outer.adjusted(0.5, 0.5, -0.5, -0.5), 9));
    }
    const QRectF thumb(outer.left() + 8, outer.top() + 8, 68, 51);
    const bool loading = drawThumbnail(painter, thumb, rounded(thumb, 6), item, cache, look, scheme);

    const QColor dim = Palette::dim().resolved(scheme);
    double x = thumb.right() + 11;
    const QFont dateFont = font(12, QFont::Medium);
    const QFont sizeFont = font(10, QFont::Normal);
    const QFontMetricsF dateMetrics(dateFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const double blockHeight = dateMetrics.height() + 2 + sizeMetrics.height();
    // The two text lines are centred as one block: with line heights of 15 and 12 the block is 29,
    // so in a row from 0 to 67 it starts at 19.
    const double top = outer.center().y() - blockHeight / 2;
    if (item.isVideo) {
        drawSymbol(painter, QStringLiteral("video.fill"),
                   QRectF(x, top + (dateMetrics.height() - 9) / 2, 9, 9), dim);
        // Only the date moves right to make room for the glyph; the size below starts at the
        // column's own edge again, through sizeX.
        x += 9 + 5;
    }
    // A featured row gives up 24 px more at the right, 13 for the check disc and 11 for the gap
    // before it.
    const double trailing = outer.right() - 8 - (look.featured ? 13 + 11 : 0);
    painter.setFont(dateFont);
    painter.setPen(Palette::chrome().resolved(scheme));
    // In a very narrow row the text may have no room at all; the bound keeps the width from going
    // negative.
    painter.drawText(QRectF(x, top, std::max(0.0, trailing - x), dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     dateLabel(item.created));
    painter.setFont(sizeFont);
    painter.setPen(dim);
    const double sizeX = thumb.right() + 11;
    painter.drawText(QRectF(sizeX, top + dateMetrics.height() + 2, std::max(0.0, trailing - sizeX), sizeMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, sizeLabel(item));
    if (look.featured)
        drawCheckCircle(painter, QRectF(outer.right() - 8 - 13, outer.center().y() - 6.5, 13, 13), Palette::accent(),
                        Palette::recess().resolved(scheme));
    if (look.selecting)
        paintSelectionMark(painter,
                           QRect(frame.right() + 1 - 10 - kMarkSide, frame.center().y() - kMarkSide / 2, kMarkSide,
                                 kMarkSide),
                           look.selected);
    painter.restore();
    return loading;
}

// Draws the check disc when selected and an empty ring otherwise, in a box 7 px smaller on each
// side than the one given. The dark disc behind either one keeps the white ring visible on a light
// photo.
void paintSelectionMark(QPainter& painter, const QRect& box, bool selected) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF symbol = QRectF(box).adjusted(7, 7, -7, -7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.45 * 255)));
    // The backing is 2 px smaller all round than the symbol, so it does not show beyond its edge.
    painter.drawEllipse(symbol.adjusted(2, 2, -2, -2));
    if (selected)
        drawCheckCircle(painter, symbol, Palette::accent(), Qt::black);
    else
        drawSymbol(painter, QStringLiteral("circle"), symbol, QColor(255, 255, 255, int(0.75 * 255)));
    painter.restore();
}

}  // namespace CaptureCells
