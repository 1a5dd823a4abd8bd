#include "gallery_ui/capture_cells.h"

#include "core/thumbnail_source.h"
#include "ui/palette.h"
#include "ui/symbol_icons.h"
#include "ui/thumbnail_painting.h"

#include <QHash>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace CaptureCells {
namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QFont font(int pixels, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// The few glyphs the cells draw, rendered once per size and colour: drawing
// them from their SVG for every cell would cost more than the cell itself.
void drawSymbol(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& colour) {
    static QHash<QString, QPixmap> rendered;
    const QSize size(qRound(box.width()), qRound(box.height()));
    const double ratio = painter.device()->devicePixelRatioF();
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(symbol)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(colour.rgba())
                            .arg(ratio);
    auto found = rendered.constFind(key);
    if (found == rendered.constEnd()) {
        if (rendered.size() > 64) rendered.clear();
        found = rendered.insert(key, SymbolIcons::tinted(symbol, size, colour, ratio));
    }
    painter.drawPixmap(box.topLeft(), *found);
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
    tick.moveTo(box.left() + box.width() * 0.29, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.67);
    tick.lineTo(box.left() + box.width() * 0.72, box.top() + box.height() * 0.37);
    painter.setPen(QPen(check, std::max(1.2, box.width() * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

// Draws the picture (or its placeholder, failure symbol or busy dots) clipped
// to `shape`; true while it loads.
// The picture covering `size` device pixels, centred and cut to it.
QPixmap coverPixmap(const QImage& picture, const QSize& size, double ratio) {
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (pixels.isEmpty()) return {};
    const QImage scaled = picture.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap cut = QPixmap::fromImage(scaled.copy((scaled.width() - pixels.width()) / 2,
                                                 (scaled.height() - pixels.height()) / 2, pixels.width(),
                                                 pixels.height()));
    cut.setDevicePixelRatio(ratio);
    return cut;
}

bool drawThumbnail(QPainter& painter, const QRectF& area, const QPainterPath& shape, const GalleryItem& item,
                   ThumbnailSource& cache, const Look& look, ColorScheme scheme) {
    const double busyPhase = look.busyPhase;
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    const QRect frame = area.toAlignedRect();
    ThumbnailPainting::drawPlaceholder(painter, frame, scheme);
    const QImage picture = cache.thumbnail(item.url, item.isVideo);
    const bool loading = picture.isNull() && !cache.isFailed(item.url);
    if (!picture.isNull() && look.scaled) {
        const double ratio = painter.device()->devicePixelRatioF();
        auto found = look.scaled->constFind(item.url);
        if (found == look.scaled->constEnd() || found->deviceIndependentSize().toSize() != frame.size())
            found = look.scaled->insert(item.url, coverPixmap(picture, frame.size(), ratio));
        painter.drawPixmap(frame.topLeft(), *found);
    } else if (!picture.isNull())
        ThumbnailPainting::drawPicture(painter, frame, picture, true);
    else if (loading)
        ThumbnailPainting::drawBusyDots(painter, frame, busyPhase);
    else
        ThumbnailPainting::drawFailureSymbol(painter, frame, item.isVideo, scheme);
    painter.restore();
    return loading;
}

}  // namespace

QString sizeLabel(const GalleryItem& item) {
    return (item.isVideo ? QStringLiteral("Video") : QStringLiteral("Photo")) + QStringLiteral(" · ") +
           QLocale().formattedDataSize(item.bytes, 1, QLocale::DataSizeSIFormat);
}

QString dateLabel(const QDateTime& created) {
    const QLocale locale;
    return locale.toString(created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(created.time(), QLocale::ShortFormat);
}

bool paintTile(QPainter& painter, const QRect& frame, const GalleryItem& item, ThumbnailSource& cache,
               const Look& look, const QWidget* widget) {
    const ColorScheme scheme = Palette::colorSchemeOf(widget);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(frame);
    const QRectF picture = outer.adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
    const QPainterPath shape = rounded(picture, 11);

    if (look.featured) {
        // The soft shadow under the featured tile: black at 35 %, 8 pt, 3 pt down.
        for (int step = 8; step >= 1; step -= 1) {
            QColor shade(0, 0, 0, int(0.35 * 255 / 8));
            painter.fillPath(rounded(picture.translated(0, 3).adjusted(-step * 0.5, -step * 0.5, step * 0.5,
                                                                        step * 0.5),
                                     11 + step * 0.5),
                             shade);
        }
    }
    const bool loading = drawThumbnail(painter, picture, shape, item, cache, look, scheme);

    painter.save();
    painter.setClipPath(shape);
    QRectF band(picture.left(), picture.bottom() - 34, picture.width(), 34);
    QLinearGradient gradient(band.center().x(), band.center().y(), band.center().x(), band.bottom());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, int(0.55 * 255)));
    painter.fillRect(band, gradient);

    // The caption: movie glyph, then the time, white with a slight shadow.
    const QFont timeFont = font(10, QFont::DemiBold);
    const QString time = QLocale().toString(item.created.time(), QLocale::ShortFormat);
    double x = picture.left() + 9;
    const double baseline = picture.bottom() - 7;
    const QFontMetricsF metrics(timeFont);
    if (item.isVideo) {
        const QRectF glyph(x, baseline - metrics.ascent() + 1, 9, 9);
        drawSymbol(painter, QStringLiteral("video.fill"), glyph.translated(0, 0.5), QColor(0, 0, 0, 153));
        drawSymbol(painter, QStringLiteral("video.fill"), glyph, Qt::white);
        x += 9 + 4;
    }
    painter.setFont(timeFont);
    painter.setPen(QColor(0, 0, 0, 153));
    painter.drawText(QPointF(x, baseline + 0.5), time);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(x, baseline), time);
    painter.restore();

    painter.setPen(QPen(QColor(255, 255, 255, 26), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(picture.adjusted(0.25, 0.25, -0.25, -0.25), 11));
    if (look.featured) {
        painter.setPen(QPen(Palette::accent(), 2));
        painter.drawPath(rounded(outer.adjusted(1, 1, -1, -1), 13.5));
    }
    if (look.selecting)
        paintSelectionMark(painter, QRect(frame.right() + 1 - kMarkSide, frame.top(), kMarkSide, kMarkSide),
                           look.selected);
    painter.restore();
    return loading;
}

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
    const double top = outer.center().y() - blockHeight / 2;
    if (item.isVideo) {
        drawSymbol(painter, QStringLiteral("video.fill"),
                   QRectF(x, top + (dateMetrics.height() - 9) / 2, 9, 9), dim);
        x += 9 + 5;
    }
    const double trailing = outer.right() - 8 - (look.featured ? 13 + 11 : 0);
    painter.setFont(dateFont);
    painter.setPen(Palette::chrome().resolved(scheme));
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

void paintSelectionMark(QPainter& painter, const QRect& box, bool selected) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF symbol = QRectF(box).adjusted(7, 7, -7, -7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.45 * 255)));
    painter.drawEllipse(symbol.adjusted(2, 2, -2, -2));
    if (selected)
        drawCheckCircle(painter, symbol, Palette::accent(), Qt::black);
    else
        drawSymbol(painter, QStringLiteral("circle"), symbol, QColor(255, 255, 255, int(0.75 * 255)));
    painter.restore();
}

}  // namespace CaptureCells
