/*
 * Checks how pools of colour become glows, first as geometry and then as pixels in the small
 * backdrop tiles and the full window. The placing is pinned down with fixed numbers; the pixel
 * tests then use the same placing to work out the expected colour at chosen points and compare it
 * with what was painted, within a tolerance. In the dark scheme light is added to the sheet and
 * can be summed exactly, while in the light scheme the tests measure how far a picture departs
 * from the bare sheet. Everything is painted into images, so no window is opened.
 */
#include "settings/backdrop_tile.h"
#include "ui/painting/backdrop.h"
#include "ui/painting/backdrop_view.h"
#include "ui/painting/glow_painter.h"
#include "ui/painting/palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The tile size matches the 58 by 36 image that BackdropTile::paint returns, which a test below
// checks; glows placed with another size would not line up with its pixels.
constexpr QSizeF kTile{58, 36};
constexpr QSizeF kWindow{1200, 800};

TEST(GlowTest, APoolIsPlacedInUnitsOfTheAreaAndReachesAFixedDistance) {
    const ColourPool pool{QColor::fromRgbF(0.42f, 0.73f, 0.96f), QPointF(0.15, 0.05), 0.95};
    // The centre scales with the area, 0.15 × 58 = 8.7 and 0.05 × 36 = 1.8, while the radius is
    // the pool's last number times the reach: 58.9 = 0.95 × 62 for a tile and 855 = 0.95 × 900 for
    // the window.
    const GlowPainter::Glow tile = GlowPainter::place(pool, kTile, GlowPainter::kTileReach);
    EXPECT_NEAR(tile.centre.x(), 8.7, 1e-9);
    EXPECT_NEAR(tile.centre.y(), 1.8, 1e-9);
    EXPECT_NEAR(tile.radius, 58.9, 1e-9);
    EXPECT_NEAR(GlowPainter::place(pool, kWindow, GlowPainter::kWindowReach).radius, 855, 1e-9);
    EXPECT_NEAR(GlowPainter::place(pool, QSizeF(116, 72), GlowPainter::kTileReach).radius, 58.9, 1e-9)
        << "the reach does not follow the area's size";

    // A pool may be centred outside the area: 1.02 × 36 = 36.72, which is 0.72 below the bottom
    // edge and must not be pulled back inside.
    const ColourPool below{pool.color, QPointF(0.35, 1.02), 0.65};
    EXPECT_NEAR(GlowPainter::place(below, kTile, GlowPainter::kTileReach).centre.y() - kTile.height(), 0.72, 1e-9);
}

TEST(GlowTest, ATileHasOneGlowPerPool) {
    const std::vector<std::pair<Backdrop, std::size_t>> counts{
        {Backdrop::sunrise, 5}, {Backdrop::bloom, 5},    {Backdrop::dusk, 4},  {Backdrop::ember, 4},
        {Backdrop::orchid, 4},  {Backdrop::mint, 4},     {Backdrop::graphite, 3}, {Backdrop::plain, 0},
        {Backdrop::wallpaper, 0}};
    // Keeps the table in step with the list of backdrops: one added there without a count here
    // fails.
    ASSERT_EQ(counts.size(), kAllBackdrops.size());
    for (const auto& [backdrop, count] : counts) {
        EXPECT_EQ(GlowPainter::glows(pools(backdrop), kTile, GlowPainter::kTileReach).size(), count)
            << toRaw(backdrop).toStdString();
    }
}

TEST(GlowTest, TwoEqualPoolsGiveTwoGlowsThatAddAndSaturate) {
    const ColourPool pool{QColor::fromRgbF(0.6f, 0.3f, 0.1f), QPointF(0.5, 0.5), 1.0};
    const auto render = [&pool](int count) {
        // On opaque black the pixel read back is the light added. The pool's centre falls at (10,
        // 10) of the 20 by 20 image, where the fade is close to nil, so red is 0.6 × 255 = 153 and
        // green 0.3 × 255 = 76.5, about 77.
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        GlowPainter::paint(painter, std::vector<ColourPool>(static_cast<std::size_t>(count), pool),
                           QRectF(image.rect()), GlowPainter::kTileReach, ColorScheme::dark);
        painter.end();
        return image.pixelColor(10, 10);
    };
    const QColor one = render(1);
    const QColor two = render(2);
    EXPECT_NEAR(one.red(), 153, 4);
    EXPECT_NEAR(one.green(), 77, 4);
    // Twice 153 is 306, past the top of the channel, so red stops at 255 while green and blue
    // still have room to double.
    EXPECT_EQ(two.red(), 255) << "stops at full intensity";
    EXPECT_NEAR(two.green(), 2 * one.green(), 3);
    EXPECT_NEAR(two.blue(), 2 * one.blue(), 3);
}

TEST(GlowTest, TheTilesShowTheSheetTheirGlowsOrThePictureSymbol) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QColor sheet = Palette::sheet().resolved(scheme);
        const QImage plain = BackdropTile::paint(Backdrop::plain, scheme);
        EXPECT_EQ(plain.size(), QSize(58, 36));
        // Plain has no pools, so the middle of its tile must be exactly the sheet's colour.
        EXPECT_EQ(plain.pixel(29, 18), sheet.rgba());
        EXPECT_EQ(plain.pixelColor(0, 0).alpha(), 0) << "the corners are rounded off";
        const QImage sunrise = BackdropTile::paint(Backdrop::sunrise, scheme);
        EXPECT_NE(sunrise.pixel(9, 2), sheet.rgba());
        const QImage wallpaper = BackdropTile::paint(Backdrop::wallpaper, scheme);
        EXPECT_NE(wallpaper, plain);
    }
}

TEST(GlowTest, TheWindowAddsEachGlowDimmedToAThird) {
    // What the window adds over its sheet at a point is the sum of every
    // pool's colour, each faded by its distance and dimmed to 0.34.
    const QSize size(1000, 700);
    // Returns the glows without the sheet under them, so the sums below start from zero.
    const QImage layer = BackdropView::renderPools(Backdrop::sunrise, size, ColorScheme::dark);
    for (const QPoint point : {QPoint(720, 434), QPoint(150, 35), QPoint(500, 350), QPoint(350, 690)}) {
        double red = 0, green = 0, blue = 0;
        for (const ColourPool& pool : pools(Backdrop::sunrise)) {
            const GlowPainter::Glow glow = GlowPainter::place(pool, QSizeF(size), GlowPainter::kWindowReach);
            // A pixel is sampled at its middle, half a unit in from the corner its coordinates
            // name.
            const QPointF pixel = QPointF(point) + QPointF(0.5, 0.5);
            const double distance = std::hypot(pixel.x() - glow.centre.x(), pixel.y() - glow.centre.y());
            // The fade is linear: 0.34 at the centre, 0.17 halfway out and nothing from the radius
            // on, where max() keeps the strength from turning negative.
            const double strength = 0.34 * std::max(0.0, 1.0 - distance / glow.radius);
            red += strength * pool.color.redF();
            green += strength * pool.color.greenF();
            blue += strength * pool.color.blueF();
        }
        // Premultiplied: the components are the amounts added.
        const QRgb added = layer.pixel(point);
        // Sums above full intensity are capped before comparing, since a channel cannot hold more.
        // The 0.02 allows about 5 of 255 levels for rounding.
        EXPECT_NEAR(qRed(added) / 255.0, std::min(red, 1.0), 0.02) << point.x() << "," << point.y();
        EXPECT_NEAR(qGreen(added) / 255.0, std::min(green, 1.0), 0.02);
        EXPECT_NEAR(qBlue(added) / 255.0, std::min(blue, 1.0), 0.02);
    }
}

// A tile is a miniature of the window's backdrop: on the dark sheet each
// glow is added dimmed to 0.34, as the window adds it, so no tile washes out
// to white and no two look alike.
TEST(GlowTest, ADarkTileDimsItsGlowsAsTheWindowDoes) {
    const QColor sheet = Palette::sheet().resolved(ColorScheme::dark);
    std::vector<std::pair<Backdrop, QImage>> tiles;
    for (const Backdrop backdrop : kAllBackdrops) {
        // Plain and wallpaper have no pools, so there are no glows to work out for them.
        if (pools(backdrop).empty()) continue;
        SCOPED_TRACE(toRaw(backdrop).toStdString());
        const QImage tile = BackdropTile::paint(backdrop, ColorScheme::dark);
        for (const QPoint point : {QPoint(9, 2), QPoint(29, 18), QPoint(50, 30), QPoint(20, 34)}) {
            // Unlike the window's layer, a tile includes its sheet, so the sums start from the
            // sheet's colour.
            double red = sheet.redF(), green = sheet.greenF(), blue = sheet.blueF();
            for (const ColourPool& pool : pools(backdrop)) {
                const GlowPainter::Glow glow = GlowPainter::place(pool, kTile, GlowPainter::kTileReach);
                const QPointF pixel = QPointF(point) + QPointF(0.5, 0.5);
                const double distance = std::hypot(pixel.x() - glow.centre.x(), pixel.y() - glow.centre.y());
                const double strength = GlowPainter::kGlowOpacity * std::max(0.0, 1.0 - distance / glow.radius);
                // Capped after each glow, as the painted channel is; the light added is not
                // negative, so the order of the pools does not change the result.
                red = std::min(1.0, red + strength * pool.color.redF());
                green = std::min(1.0, green + strength * pool.color.greenF());
                blue = std::min(1.0, blue + strength * pool.color.blueF());
            }
            const QColor shown = tile.pixelColor(point);
            EXPECT_NEAR(shown.redF(), red, 0.03) << point.x() << "," << point.y();
            EXPECT_NEAR(shown.greenF(), green, 0.03) << point.x() << "," << point.y();
            EXPECT_NEAR(shown.blueF(), blue, 0.03) << point.x() << "," << point.y();
        }
        int white = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x) {
                const QColor pixel = tile.pixelColor(x, y);
                // A pixel counts as white when even its weakest channel reaches 235, so a bright
                // but coloured (255, 240, 200) does not.
                white += std::min({pixel.red(), pixel.green(), pixel.blue()}) >= 235 ? 1 : 0;
            }
        EXPECT_EQ(white, 0) << "washed out to white";
        tiles.emplace_back(backdrop, tile);
    }
    // Starting j after i compares each pair once: seven tiles make 21 comparisons.
    for (std::size_t i = 0; i < tiles.size(); ++i)
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_NE(tiles[i].second, tiles[j].second)
                << toRaw(tiles[i].first).toStdString() << " and " << toRaw(tiles[j].first).toStdString();
}

// Added light is lost in the light sheet's white: there the glows tint it,
// so each backdrop's tile shows its own colours, unlike plain's and every
// other's, and the window under a backdrop is tinted where its pools lie.
TEST(GlowTest, InTheLightSchemeEachBackdropShowsItsColours) {
    // Gives the mean difference per channel over the picture, from 0 to 255: pixels that differ by
    // 60 in red alone give 60 / 3 = 20. Both pictures must be the same size, because b is read at
    // a's coordinates.
    const auto difference = [](const QImage& a, const QImage& b) {
        double total = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor one = a.pixelColor(x, y);
                const QColor two = b.pixelColor(x, y);
                total += std::abs(one.red() - two.red()) + std::abs(one.green() - two.green()) +
                         std::abs(one.blue() - two.blue());
            }
        }
        return total / (3.0 * a.width() * a.height());
    };
    const QImage plain = BackdropTile::paint(Backdrop::plain, ColorScheme::light);
    std::vector<std::pair<Backdrop, QImage>> tiles;
    for (const Backdrop backdrop : kAllBackdrops) {
        if (pools(backdrop).empty()) continue;
        tiles.emplace_back(backdrop, BackdropTile::paint(backdrop, ColorScheme::light));
        // An average of 20 asks for colour over much of the tile; one small spot would be diluted
        // by the unchanged pixels around it.
        EXPECT_GE(difference(tiles.back().second, plain), 20) << toRaw(backdrop).toStdString() << " looks plain";
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_GE(difference(tiles[i].second, tiles[j].second), 8)
                << toRaw(tiles[i].first).toStdString() << " and " << toRaw(tiles[j].first).toStdString() << " look alike";
    }

    const QSize size = kWindow.toSize();
    const QColor sheet = Palette::sheet().resolved(ColorScheme::light);
    for (const Backdrop backdrop : {Backdrop::sunrise, Backdrop::ember, Backdrop::graphite}) {
        QImage window(size, QImage::Format_ARGB32_Premultiplied);
        // The layer holds the glows without a sheet, so it is drawn over a filled one to get the
        // colour the window would show.
        window.fill(sheet);
        QPainter painter(&window);
        painter.drawImage(0, 0, BackdropView::renderPools(backdrop, size, ColorScheme::light));
        painter.end();
        // A glow is strongest at its centre, so the tint is looked for at the first pool's.
        const QPointF centre = GlowPainter::place(pools(backdrop).front(), kWindow, GlowPainter::kWindowReach).centre;
        // A centre may lie outside the window, so the point is clamped to the nearest pixel
        // inside: a pool at 1.02 of the height would give 816 and is read at 799.
        const QPoint at(std::clamp(int(centre.x()), 0, size.width() - 1), std::clamp(int(centre.y()), 0, size.height() - 1));
        const QColor tinted = window.pixelColor(at);
        // Here the three channel differences are summed, not averaged, so the 30 may come from one
        // channel or be spread over three.
        EXPECT_GE(std::abs(tinted.red() - sheet.red()) + std::abs(tinted.green() - sheet.green()) +
                      std::abs(tinted.blue() - sheet.blue()),
                  30)
            << toRaw(backdrop).toStdString() << " leaves the window white";
    }
}

}  // namespace
