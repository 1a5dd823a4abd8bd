/*
 * Composes tray icons from runner images. draw asks compose for the same picture at pixel ratios 1
 * and 2; compose takes the figure from frame, or a fallback symbol when no image loads, gives it
 * one colour, puts a contrasting rim behind it and a mark on top while recording. Source images
 * are cached uncoloured, so a new tint needs no reload. The cache is shared and has no lock, so
 * calls must not overlap across threads.
 */
#include "menubar/runner_glyphs.h"

#include "core/app_preferences.h"
#include "platform/system/resource_locator.h"
#include "ui/painting/hex_color.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Built on first use and kept for the life of the process; entries are never evicted.
QHash<QString, QImage>& imageCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

QColor markColour() { return Palette::recording(); }

// The figure's outline, one point wide, in a colour that stands out from
// `fill`: dark around a light figure, light around a dark one.
QImage rim(const QImage& figure, const QColor& fill, double pixelRatio) {
    const QColor edge = fill.lightnessF() > 0.5 ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 200);
    QImage shape = figure;
    {
        QPainter tint(&shape);
        // SourceIn keeps the figure's alpha but replaces its colours, which leaves a flat
        // silhouette in the edge colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), edge);
    }
    QImage out(figure.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // At ratio 2 the reach is 2, so both loops visit -2, 0 and 2 and the silhouette is stamped at
    // eight offsets, the centre being skipped. The minimum of 1 also keeps the loops advancing, as
    // a step of 0 would never end.
    const int reach = std::max(1, int(std::lround(pixelRatio)));
    for (int dx = -reach; dx <= reach; dx += reach) {
        for (int dy = -reach; dy <= reach; dy += reach) {
            if (dx != 0 || dy != 0) painter.drawImage(dx, dy, shape);
        }
    }
    return out;
}

}  // namespace

// Bike and hike are never flipped in code, whichever way they face.
bool RunnerGlyphs::mirrors(MenuBarIcon runner, bool facingLeft) {
    return facingLeft && runner != MenuBarIcon::bike && runner != MenuBarIcon::hike;
}

// The suffix keeps a flipped image apart from the unflipped one even where frameName gives both
// the same name.
QString RunnerGlyphs::cacheKey(MenuBarIcon runner, int index, bool facingLeft) {
    QString key = frameName(runner, index, facingLeft);
    if (mirrors(runner, facingLeft)) key += QStringLiteral("-mirrored");
    return key;
}

QString RunnerGlyphs::relativePath(MenuBarIcon runner, int index, bool facingLeft) {
    return QStringLiteral("Runners/%1/%2.png").arg(folder(runner, facingLeft), frameName(runner, index, facingLeft));
}

// Scales to kHeight and keeps the proportions, so an image twice as wide as high becomes twice
// kHeight wide. A height of zero or less gives a square instead of a division by zero.
QSize RunnerGlyphs::glyphSize(QSize pixels) {
    if (pixels.height() <= 0) return {kHeight, kHeight};
    const double width = double(pixels.width()) * kHeight / pixels.height();
    return {int(std::round(width)), kHeight};
}

std::optional<QImage> RunnerGlyphs::frame(MenuBarIcon runner, int index, bool facingLeft) {
    const QString key = cacheKey(runner, index, facingLeft);
    auto& cache = imageCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
    const QString file = resourcePath(relativePath(runner, index, facingLeft));
    // Failures are not cached, so a file that could not be found or read is tried again at the
    // next call.
    if (file.isEmpty()) return std::nullopt;
    QImage image(file);
    if (image.isNull()) return std::nullopt;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mirrors(runner, facingLeft)) image = image.mirrored(true, false);
    cache.insert(key, image);
    return image;
}

// No value means no tint of its own, and compose then uses the foreground colour.
std::optional<QColor> RunnerGlyphs::chosenTint(const AppPreferences& preferences) {
    switch (preferences.runnerTint()) {
    case RunnerTint::accent: return Palette::accent();
    case RunnerTint::custom: return colorFromHex(preferences.runnerColour());
    case RunnerTint::system: break;
    }
    return std::nullopt;
}

QString RunnerGlyphs::tintString(const AppPreferences& preferences) {
    switch (preferences.runnerTint()) {
    case RunnerTint::accent: return QStringLiteral("accent");
    // The stored colour text is part of the result, so two different custom colours give different
    // strings.
    case RunnerTint::custom: return QStringLiteral("custom:") + preferences.runnerColour();
    case RunnerTint::system: break;
    }
    return QStringLiteral("system");
}

QImage RunnerGlyphs::compose(MenuBarIcon runner, int index, bool recording, bool facingLeft,
                             const std::optional<QColor>& tint, const QColor& foreground, double pixelRatio) {
    const std::optional<QImage> source = frame(runner, index, facingLeft);
    const QSize points = source ? glyphSize(source->size()) : QSize(kHeight, kHeight);
    const QSize pixels(int(std::lround(points.width() * pixelRatio)), int(std::lround(points.height() * pixelRatio)));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The painter has its own block so that it ends before the image is returned. Until then
        // the image's pixel ratio is still 1, so all drawing below is in device pixels.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        if (source) {
            painter.drawImage(QRect(QPoint(0, 0), pixels), *source);
        } else {
            const QString symbol = fallbackSymbol(runner);
            // A null image makes draw return an empty icon.
            if (!SymbolIcons::entry(symbol)) return {};
            // The symbol is drawn a little smaller than the frame, as text of 15 pt would be.
            const int side = int(std::lround(15 * pixelRatio));
            // Black is only a carrier for the shape; the fill below replaces it and keeps the
            // alpha.
            const QPixmap glyph = SymbolIcons::tinted(symbol, QSize(side, side), Qt::black, 1.0);
            if (glyph.isNull()) return {};
            painter.drawPixmap((pixels.width() - side) / 2, (pixels.height() - side) / 2, glyph);
        }
        // Every look colours the figure: the tray draws icons as given.
        const QColor fill = recording ? foreground : tint.value_or(foreground);
        // SourceAtop colours only where the figure already has alpha. While recording, the fill is
        // the foreground and the tint is ignored.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(out.rect(), fill);
        // The desktop's scheme does not say what colour its panel is (a
        // dark desktop may have a light panel): a thin rim of the opposite
        // colour keeps the figure visible on either.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        // Drawn behind the existing pixels, and only after the fill, which would otherwise
        // recolour the rim too.
        painter.drawImage(0, 0, rim(out, fill, pixelRatio));
        if (recording) {
            // The mark goes on last, in the top right corner, so neither fill nor rim alters its
            // colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            const double d = kMarkShare * pixels.width();
            painter.setPen(Qt::NoPen);
            painter.setBrush(markColour());
            painter.drawEllipse(QRectF(pixels.width() - d, 0, d, d));
        }
    }
    // With the ratio set, both renderings measure about the same in points, and the larger one
    // only adds detail.
    out.setDevicePixelRatio(pixelRatio);
    return out;
}

QIcon RunnerGlyphs::draw(MenuBarIcon runner, int index, bool recording, bool facingLeft,
                         const std::optional<QColor>& tint, const QColor& foreground) {
    QIcon icon;
    for (const double ratio : {1.0, 2.0}) {
        const QImage image = compose(runner, index, recording, facingLeft, tint, foreground, ratio);
        // One failed ratio empties the whole icon, so it never holds just one of the two sizes.
        if (image.isNull()) return {};
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
