// The runner frames: their files, sizes, facing and colours.
#include "core/app_preferences.h"
#include "menubar/runner_glyphs.h"
#include "platform/system/resource_locator.h"
#include "ui/painting/palette.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Goes from the rules to the pixels: sizes, cache keys, paths and tint strings are compared as
// values, frames are loaded from the resources, and composed glyphs are judged by reading their
// colours back. A runner, a frame index and a facing pick the picture; the recording flag, the
// tint and the foreground decide its colours. The contrast function serves the last test, which
// lays glyphs on light and dark panels.
TEST(RunnerGlyphs, DrawsFramesEighteenHighInProportion) {
    const struct {
        QSize pixels;
        QSize glyph;
    } cases[] = {
        {{64, 48}, {24, 18}},
        {{41, 36}, {21, 18}},  // 20.5 rounds away from zero
        {{36, 36}, {18, 18}},
        {{10, 0}, {18, 18}},
    };
    // The width follows the height: 64 by 48 becomes 64 times 18 / 48, which is 24. A height of
    // zero gives a square of 18 instead of a division by zero.
    for (const auto& each : cases) EXPECT_EQ(RunnerGlyphs::glyphSize(each.pixels), each.glyph) << each.pixels.width();
}

TEST(RunnerGlyphs, FacingLeftMirrorsAllButTheBikeAndTheHike) {
    for (int i = 0; i < frameCount(MenuBarIcon::cat); ++i) {
        // Both facings share one file, so the key needs its suffix; without it the cache would
        // give back whichever facing was stored first.
        EXPECT_EQ(RunnerGlyphs::cacheKey(MenuBarIcon::cat, i, true), QStringLiteral("cat-%1-mirrored").arg(i));
        EXPECT_EQ(RunnerGlyphs::relativePath(MenuBarIcon::cat, i, true), QStringLiteral("Runners/cat/cat-%1.png").arg(i));
    }
    for (int i = 0; i < 10; ++i) {
        // The bike has frames of its own for facing left, so key and path both change folder and
        // no mirroring is added.
        EXPECT_EQ(RunnerGlyphs::cacheKey(MenuBarIcon::bike, i, true), QStringLiteral("bikeleft-%1").arg(i));
        EXPECT_EQ(RunnerGlyphs::relativePath(MenuBarIcon::bike, i, true),
                  QStringLiteral("Runners/bikeleft/bikeleft-%1.png").arg(i));
        EXPECT_FALSE(RunnerGlyphs::mirrors(MenuBarIcon::hike, true));
    }
    EXPECT_EQ(RunnerGlyphs::cacheKey(MenuBarIcon::beagle, 0, false), QStringLiteral("beagle-0"));
}

TEST(RunnerGlyphs, EveryFrameOfEveryRunnerHasItsFile) {
    for (const MenuBarIcon runner : kAllMenuBarIcons) {
        for (const bool left : {false, true}) {
            for (int i = 0; i < frameCount(runner); ++i) {
                const QString path = RunnerGlyphs::relativePath(runner, i, left);
                // Checked apart from loading, so that a missing file can be told from one that
                // cannot be read.
                EXPECT_FALSE(resourcePath(path).isEmpty()) << path.toStdString();
                const std::optional<QImage> frame = RunnerGlyphs::frame(runner, i, left);
                ASSERT_TRUE(frame) << path.toStdString();
                // Twice the drawn height of 18, so the 2x picture needs no enlarging.
                EXPECT_EQ(frame->height(), 36) << path.toStdString();
            }
        }
    }
}

TEST(RunnerGlyphs, AMirroredFrameIsTheRightFacingOneFlipped) {
    const std::optional<QImage> right = RunnerGlyphs::frame(MenuBarIcon::cat, 2, false);
    const std::optional<QImage> left = RunnerGlyphs::frame(MenuBarIcon::cat, 2, true);
    ASSERT_TRUE(right && left);
    EXPECT_EQ(*left, right->mirrored(true, false));
    // A frame that is its own mirror image would pass the line above even if nothing were flipped.
    EXPECT_NE(*left, *right);
}

TEST(RunnerGlyphs, TheTintFollowsTheSettings) {
    AppPreferences preferences([] { return ColorScheme::dark; });
    // The first two rows have a custom colour stored and must not use it; the tint kind decides
    // whether the colour counts.
    const struct {
        RunnerTint tint;
        const char* colour;
        std::optional<QColor> chosen;
        const char* tintString;
    } cases[] = {
        {RunnerTint::system, "FFD629", std::nullopt, "system"},
        {RunnerTint::accent, "FFD629", Palette::accent(), "accent"},
        {RunnerTint::custom, "FFD629", QColor(0xFF, 0xD6, 0x29), "custom:FFD629"},
        {RunnerTint::custom, "3366CC", QColor(0x33, 0x66, 0xCC), "custom:3366CC"},
        // Not a colour: drawn as the system look, but still its own look.
        {RunnerTint::custom, "zz", std::nullopt, "custom:zz"},
    };
    for (const auto& each : cases) {
        // Both settings are written in each round, so no row depends on the one before it.
        preferences.setRunnerTint(each.tint);
        preferences.setRunnerColour(QLatin1String(each.colour));
        EXPECT_EQ(RunnerGlyphs::chosenTint(preferences), each.chosen) << each.tintString << " " << each.colour;
        EXPECT_EQ(RunnerGlyphs::tintString(preferences), QLatin1String(each.tintString)) << each.tintString;
    }
}

TEST(RunnerGlyphs, EachLookColoursTheFigure) {
    const QColor foreground(Qt::white);
    const QColor tint(0xFF, 0xD6, 0x29);
    auto inked = [](const QImage& image) {
        // The colour of the most opaque pixel, and whether the top-right corner is red.
        QColor best;
        // Edge pixels are partly transparent and less reliable, so the most opaque one decides.
        // With the strict comparison the first of several equals stays, and a fully transparent
        // picture leaves the colour invalid.
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > alpha) {
                    alpha = c.alpha();
                    best = c;
                }
        return best;
    };
    const QImage plain = RunnerGlyphs::compose(MenuBarIcon::frog, 0, false, false, std::nullopt, foreground, 1.0);
    const QImage tinted = RunnerGlyphs::compose(MenuBarIcon::frog, 0, false, false, tint, foreground, 1.0);
    const QImage recording = RunnerGlyphs::compose(MenuBarIcon::frog, 0, true, false, tint, foreground, 1.0);
    EXPECT_EQ(plain.size(), QSize(18, 18));
    // rgb() leaves the alpha out, so only the ink is compared and not how opaque it is.
    EXPECT_EQ(inked(plain).rgb(), foreground.rgb());
    EXPECT_EQ(inked(tinted).rgb(), tint.rgb());
    // Recording: the foreground with the red mark at the top right, whatever the tint.
    const double d = RunnerGlyphs::kMarkShare * recording.width();
    const QColor mark = recording.pixelColor(int(recording.width() - d / 2), int(d / 2));
    EXPECT_EQ(mark.rgb(), Palette::recording().rgb());
    // The whole picture is searched, as a single pixel in the tint would show that recording did
    // not override it.
    bool tintShows = false;
    for (int y = 0; y < recording.height(); ++y)
        for (int x = 0; x < recording.width(); ++x) tintShows |= recording.pixelColor(x, y).rgb() == tint.rgb();
    EXPECT_FALSE(tintShows);
    // The icon holds the 1x and the 2x picture.
    const QIcon icon = RunnerGlyphs::draw(MenuBarIcon::frog, 0, false, false, std::nullopt, foreground);
    EXPECT_EQ(icon.availableSizes().size(), 2);
}

// The contrast ratio of two colours, as WCAG defines it (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Turns a stored channel value into linear light; very dark values take the straight part
        // of the curve.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // The added 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05, which is 21.
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour always goes on top, so the order of the arguments does not matter and
    // equal colours give 1.
    return la > lb ? la / lb : lb / la;
}

// The desktop's scheme does not tell the panel's colour: whatever the glyph
// is drawn in, each look stands out from a light panel and from a dark one.
TEST(RunnerGlyphs, EveryLookShowsOnALightAndOnADarkPanel) {
    const QColor panels[]{QColor(0xF2, 0xF2, 0xF2), QColor(0xFF, 0xFF, 0xFF), QColor(0x1E, 0x1E, 0x1E)};
    const struct {
        const char* what;
        bool recording;
        std::optional<QColor> tint;
    } looks[]{
        {"plain", false, std::nullopt},
        {"yellow tint", false, QColor(0xFF, 0xD6, 0x29)},
        {"recording", true, std::nullopt},
    };
    for (const QColor foreground : {QColor(Qt::white), QColor(Qt::black)}) {
        for (const auto& look : looks) {
            const QImage glyph =
                RunnerGlyphs::compose(MenuBarIcon::tamsel, 0, look.recording, false, look.tint, foreground, 1.0);
            for (const QColor& panel : panels) {
                // An opaque format, so the pixels read back are the glyph already blended with the
                // panel, as the eye would see them.
                QImage shown(glyph.size(), QImage::Format_RGB32);
                shown.fill(panel);
                // The painter is a temporary and ends with this statement, before the pixels are
                // read.
                QPainter(&shown).drawImage(0, 0, glyph);
                // Pixels that stand out from the panel at a contrast of at least 3:1.
                int standing = 0;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        standing += contrast(shown.pixelColor(x, y), panel) >= 3.0;
                // A plain white glyph on the white panel has a contrast of 1 wherever only the
                // foreground shows, so its 12 pixels have to come from another, darker colour in
                // the picture.
                EXPECT_GE(standing, 12) << look.what << " in " << foreground.name().toStdString() << " on "
                                        << panel.name().toStdString();
            }
        }
    }
}

}  // namespace
