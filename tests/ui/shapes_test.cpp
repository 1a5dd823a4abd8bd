/*
 * Checks the geometry and state behind the drawn shapes: the iris and the mark built on it, the
 * thinking dots, the backdrops' colour pools and the symbol icons. Two closing tests cover finding
 * the wallpaper file and the bundled resources. Most shape tests compare numbers from pure
 * functions, while the icon tests render a glyph and read its pixels back. Where a widget would
 * animate, a ScopedTimeScale of 0 is created before it, so its state can be checked right after
 * show() without an event loop.
 */
#include "core/time_scale.h"
#include "ui/painting/backdrop.h"
#include "ui/painting/iris_path.h"
#include "ui/painting/orlune_mark.h"
#include "ui/painting/symbol_icons.h"
#include "ui/controls/thinking_dots.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Angle in degrees from 0 up to 360, measured from the right. Since y grows downwards it runs
// clockwise on screen: a point straight above the centre gives -90 from atan2 and is returned as
// 270.
double angleOf(QPointF point, QPointF centre) {
    double degrees = std::atan2(point.y() - centre.y(), point.x() - centre.x()) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

// The last argument is the openness. The outer radius is half the side, 86 / 2 = 43; opening
// widens the inner radius from 0.105 to 0.42 of that (4.515 to 18.06) and eases the twist from 50°
// to 16°. Six blades give a step of 360 / 6 = 60°.
TEST(Iris, ClosedAndOpenGeometry) {
    const QRectF frame(0, 0, 86, 86);  // the iris frame of a 100-point mark
    const IrisGeometry closed = irisGeometry(frame, 6, 0);
    EXPECT_DOUBLE_EQ(closed.outerRadius, 43);
    EXPECT_NEAR(closed.innerRadius, 4.515, 1e-9);
    EXPECT_DOUBLE_EQ(closed.twistDegrees, 50);
    EXPECT_DOUBLE_EQ(closed.stepDegrees, 60);

    const IrisGeometry open = irisGeometry(frame, 6, 1);
    EXPECT_NEAR(open.innerRadius, 18.06, 1e-9);
    EXPECT_DOUBLE_EQ(open.twistDegrees, 16);
}

TEST(Iris, NonSquareFrameUsesTheSmallerSideCentred) {
    const IrisGeometry g = irisGeometry(QRectF(0, 0, 200, 80), 6, 1);
    EXPECT_DOUBLE_EQ(g.outerRadius, 40);
    EXPECT_EQ(g.centre, QPointF(100, 40));
}

TEST(Iris, EachBladeSpansFiftySixDegreesAndTwistsInwards) {
    const QRectF frame(0, 0, 86, 86);
    const QPainterPath path = irisPath(frame, 6, 0);
    const QList<QPolygonF> blades = path.toSubpathPolygons();
    ASSERT_EQ(blades.size(), 6);
    const QPointF centre = frame.center();
    const QPolygonF& first = blades.front();
    // Starts on the outer circle at 2°, its inner edge ends at 2° + 50°.
    EXPECT_NEAR(angleOf(first.front(), centre), 2, 0.01);
    EXPECT_NEAR(QLineF(centre, first.front()).length(), 43, 0.01);
    // The closed outline ends by repeating its first point, so the inner end is the one before it.
    const QPointF innerEnd = first.at(first.size() - 2);
    EXPECT_NEAR(angleOf(innerEnd, centre), 52, 0.01);
    EXPECT_NEAR(QLineF(centre, innerEnd).length(), 4.515, 0.01);
    // The outer arc reaches 58°: 56 degrees of arc.
    double largestOuterAngle = 0;
    // Picks the flattened curve's points that lie on the outer circle and keeps the furthest
    // angle. With a step of 60° and an arc from 2° to 58°, neighbouring blades are 4° apart.
    for (const QPointF& p : first)
        if (std::abs(QLineF(centre, p).length() - 43) < 0.05) largestOuterAngle = std::max(largestOuterAngle, angleOf(p, centre));
    EXPECT_NEAR(largestOuterAngle, 58, 0.05);
    // Without blades there is no step to divide the circle into, and the path is empty.
    EXPECT_TRUE(irisPath(frame, 0, 1).isEmpty());
}

TEST(OrluneMark, OpensOnFirstShowAndStaysOpen) {
    // With time stopped the opening finishes inside show(), which is why openness is already 1 on
    // the next lines.
    ScopedTimeScale stopped(0);
    OrluneMark mark(96);
    EXPECT_FALSE(mark.isOpen());
    mark.show();
    EXPECT_TRUE(mark.isOpen());
    EXPECT_DOUBLE_EQ(mark.openness(), 1);
    mark.hide();
    mark.show();
    EXPECT_DOUBLE_EQ(mark.openness(), 1);
}

struct DotCase {
    double phase;
    int dot;
    double opacity;
    double scale;
};

class DotPhase : public ::testing::TestWithParam<DotCase> {};

TEST_P(DotPhase, PulsesInTurn) {
    const DotCase& c = GetParam();
    const ThinkingDots::DotLook look = ThinkingDots::dotLook(c.dot, c.phase);
    EXPECT_NEAR(look.opacity, c.opacity, 1e-9);
    EXPECT_NEAR(look.scale, c.scale, 1e-9);
}

// A pulse lasts 0.28 of the cycle and follows a half sine, from opacity 0.28 and scale 0.82 up to
// 1.0 and 1.12. Pulses start 0.14 apart in the order 0, 1, 3, 2, so the peaks fall at 0.14, 0.28,
// 0.42 and 0.56. Dot 1 starts at 0.14, so at 0.21 it is a quarter through: sin(π · 0.07 / 0.28) =
// sin(π/4). By 0.8 all four are at rest.
INSTANTIATE_TEST_SUITE_P(Table, DotPhase,
                         ::testing::Values(DotCase{0.14, 0, 1.0, 1.12}, DotCase{0.14, 1, 0.28, 0.82},
                                           DotCase{0.0, 0, 0.28, 0.82}, DotCase{0.42, 3, 1.0, 1.12},
                                           DotCase{0.56, 2, 1.0, 1.12}, DotCase{0.8, 0, 0.28, 0.82},
                                           DotCase{0.8, 1, 0.28, 0.82}, DotCase{0.8, 2, 0.28, 0.82},
                                           DotCase{0.8, 3, 0.28, 0.82},
                                           // half way up dot 1's pulse: sin(π/4)
                                           DotCase{0.21, 1, 0.28 + 0.72 * std::sin(std::numbers::pi / 4),
                                                   0.82 + 0.3 * std::sin(std::numbers::pi / 4)}));

TEST(ThinkingDots, TintAndLabel) {
    const ThinkingDots plain(5, 3);
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Working"));
    const ThinkingDots tinted(5, 3, QColor(Qt::red), QStringLiteral("Loading your captures"));
    EXPECT_EQ(tinted.dotColor(), QColor(Qt::red));
    EXPECT_EQ(tinted.accessibleName(), QStringLiteral("Loading your captures"));
}

TEST(ThinkingDots, RestsWhenTimeStands) {
    ScopedTimeScale stopped(0);
    ThinkingDots dots(5, 3);
    dots.show();
    EXPECT_FALSE(dots.isCycling());
    EXPECT_DOUBLE_EQ(dots.phase(), 0);
}

TEST(Backdrop, RawValuesAndPools) {
    ASSERT_EQ(kAllBackdrops.size(), 9u);
    // Each value must survive the trip to its raw text and back, or a stored choice would be lost.
    for (const Backdrop backdrop : kAllBackdrops) EXPECT_EQ(backdropFromRaw(toRaw(backdrop)), backdrop);
    EXPECT_FALSE(backdropFromRaw(QStringLiteral("Sunrise")).has_value());
    EXPECT_FALSE(backdropFromRaw(QString()).has_value());
    EXPECT_EQ(pools(Backdrop::plain).size(), 0u);
    EXPECT_EQ(pools(Backdrop::wallpaper).size(), 0u);
    EXPECT_EQ(pools(Backdrop::sunrise).size(), 5u);
    EXPECT_EQ(pools(Backdrop::bloom).size(), 5u);
    EXPECT_EQ(pools(Backdrop::graphite).size(), 3u);
    for (const Backdrop four : {Backdrop::dusk, Backdrop::ember, Backdrop::orchid, Backdrop::mint})
        EXPECT_EQ(pools(four).size(), 4u);
    const ColourPool& last = pools(Backdrop::sunrise).back();
    EXPECT_EQ(last.centre, QPointF(0.35, 1.02));
    EXPECT_DOUBLE_EQ(last.radius, 0.65);
}

TEST(SymbolIcons, EverySymbolHasAFallbackDrawing) {
    for (const SymbolEntry& row : SymbolIcons::table()) {
        const QString path = SymbolIcons::fallbackPath(QString::fromLatin1(row.symbol));
        EXPECT_TRUE(QFileInfo(path).isFile()) << row.symbol;
        // A file that exists may still fail to load as a picture, so it is rendered too.
        EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull()) << row.symbol;
    }
    // An unknown name still yields a real file, so callers get something to draw.
    EXPECT_TRUE(QFileInfo(SymbolIcons::fallbackPath(QStringLiteral("no.such.symbol"))).isFile());
}

TEST(SymbolIcons, TintingKeepsTheShapeInOneColour) {
    const QPixmap glyph = SymbolIcons::tinted(QStringLiteral("camera.fill"), QSize(24, 24), QColor(Qt::red));
    ASSERT_FALSE(glyph.isNull());
    const QImage image = glyph.toImage();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Half-transparent edge pixels are skipped: their colour can be off by rounding once
            // alpha is multiplied in.
            if (c.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(c.rgb(), QColor(Qt::red).rgb());
            }
        }
    EXPECT_GT(opaque, 20);
    // A filled square would pass the colour check as well; fewer than 576 opaque pixels shows that
    // the shape survived.
    EXPECT_LT(opaque, 24 * 24);
}

// The not-available sign beside a setting is drawn at 11 pt: its slash must
// still cross the ring there, or it reads as an empty circle.
TEST(SymbolIcons, TheNotAvailableSignKeepsItsSlashWhenSmall) {
    for (const int side : {SymbolIcons::glyphBox(11), 24}) {
        SCOPED_TRACE(side);
        const QImage glyph =
            SymbolIcons::tinted(QStringLiteral("slash.circle"), QSize(side, side), QColor(Qt::black)).toImage();
        // The sample points below are pixel positions derived from side, so the image must have
        // exactly that size.
        ASSERT_EQ(glyph.size(), QSize(side, side));
        const auto alphaAt = [&](int x, int y) { return glyph.pixelColor(x, y).alpha(); };
        // The slash runs from lower left to upper right through the centre.
        const int along = side * 35 / 100;
        // For side 24, along is 8, so the three samples are (11, 12), (8, 15) and (15, 8). The
        // clear points further down use off = 7: (7, 7) and (16, 16), on the opposite diagonal.
        EXPECT_GE(alphaAt(side / 2 - 1, side / 2), 160) << "the centre";
        EXPECT_GE(alphaAt(along, side - 1 - along), 160) << "the slash's lower half";
        EXPECT_GE(alphaAt(side - 1 - along, along), 160) << "the slash's upper half";
        // Inside the ring, away from the slash, it stays clear.
        const int off = side * 3 / 10;
        EXPECT_LE(alphaAt(off, off), 40);
        EXPECT_LE(alphaAt(side - 1 - off, side - 1 - off), 40);
        // And the ring is there.
        EXPECT_GE(alphaAt(side / 2, side * 13 / 100), 120);
    }
}

}  // namespace

#include "platform/desktop/desktop_wallpaper.h"
#include "platform/system/resource_locator.h"

#include <QTemporaryDir>

namespace {

TEST(DesktopWallpaper, OnlyExistingLocalFilesFromTheSetting) {
    QTemporaryDir folder;
    // The space becomes %20 in the URI, so the path only matches if it is decoded again.
    const QString file = folder.filePath(QStringLiteral("desk top.jpg"));
    // Leaves an empty file behind: the lookup asks whether it exists, not whether it holds a
    // picture.
    QFile(file).open(QIODevice::WriteOnly);
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    EXPECT_EQ(DesktopWallpaper::pictureFileFromSetting(QStringLiteral("'%1'\n").arg(uri)), file);
    EXPECT_EQ(DesktopWallpaper::pictureFileFromSetting(uri), file);
    EXPECT_FALSE(DesktopWallpaper::pictureFileFromSetting(QStringLiteral("''")).has_value());
    EXPECT_FALSE(DesktopWallpaper::pictureFileFromSetting(QStringLiteral("'https://example.com/a.jpg'")).has_value());
    EXPECT_FALSE(DesktopWallpaper::pictureFileFromSetting(QStringLiteral("'file:///no/such/picture.jpg'")).has_value());
    // The folder exists and is local, yet it is refused because it is not a file.
    EXPECT_FALSE(DesktopWallpaper::pictureFileFromSetting(QUrl::fromLocalFile(folder.path()).toString()).has_value());
}

TEST(ResourcePath, FindsBundledFilesAndNothingOutside) {
    EXPECT_FALSE(resourcePath(QStringLiteral("icons/camera.svg")).isEmpty());
    // Climbs out of the resource folder with "..", and the next line tries an absolute path; both
    // give an empty string, the same answer as for a missing file.
    EXPECT_TRUE(resourcePath(QStringLiteral("icons/../../CMakeLists.txt")).isEmpty());
    EXPECT_TRUE(resourcePath(QStringLiteral("/etc/passwd")).isEmpty());
    EXPECT_TRUE(resourcePath(QStringLiteral("icons/missing.svg")).isEmpty());
}

}  // namespace
