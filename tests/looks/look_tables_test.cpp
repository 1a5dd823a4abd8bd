/*
 * Pins the rows, order and exact values of the filter, effect and style tables, then the features
 * that rest on them: lookup by id, grouping into sections, conversion of group names and equality
 * of rows. Each table test spells out its expected rows by hand and walks both lists by the same
 * index, so adding, moving or renaming a row means editing the matching list here. The later tests
 * use ids from those same rows and depend on no state left by an earlier test.
 */
#include "core/look_catalogue.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Group = CreativeEffect::Group;

TEST(LookTablesTest, FiltersInTableOrder) {
    const char* rows[][2] = {
        {"none", "Original"},    {"vivid", "Vivid"}, {"vividWarm", "Vivid Warm"}, {"vividCool", "Vivid Cool"},
        {"dramatic", "Dramatic"}, {"mono", "Mono"},   {"silvertone", "Silvertone"}, {"noir", "Noir"},
        {"instant", "Instant"},   {"process", "Process"}, {"transfer", "Transfer"},
    };
    const auto all = FilterPreset::all();
    // An ASSERT, because the loop below runs to all.size() and indexes rows with it: a table with
    // more rows than expected would read past the end of the array.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, QLatin1String(rows[i][0]));
        EXPECT_EQ(all[i].name, QLatin1String(rows[i][1]));
    }
}

TEST(LookTablesTest, EffectsInTableOrderWithTheirGroups) {
    const struct {
        const char* id;
        const char* name;
        Group group;
    } rows[] = {
        {"none", "None", Group::none},
        {"army", "Army", Group::multiply},
        {"crowd", "Crowd", Group::multiply},
        {"kaleidoscope", "Kaleidoscope", Group::multiply},
        {"mirror", "Mirror", Group::multiply},
        {"bulge", "Bulge", Group::distort},
        {"pinch", "Pinch", Group::distort},
        {"twirl", "Twirl", Group::distort},
        {"fisheye", "Fisheye", Group::distort},
        {"xray", "X-Ray", Group::stylize},
        {"comic", "Comic", Group::stylize},
        {"edges", "Edges", Group::stylize},
        {"posterize", "Posterize", Group::stylize},
        {"thermal", "Thermal", Group::stylize},
        {"nightVision", "Night Vision", Group::stylize},
        {"softInk", "Soft Ink", Group::illustrated},
        {"cartoon", "Cartoon", Group::illustrated},
        {"sketch", "Sketch", Group::illustrated},
        {"watercolour", "Watercolour", Group::illustrated},
        {"crt", "CRT", Group::retro},
        {"halftone", "Halftone", Group::retro},
        {"crystallize", "Crystal", Group::retro},
        {"pixellate", "Pixels", Group::retro},
        {"bloom", "Dream", Group::retro},
    };
    const auto all = CreativeEffect::all();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, QLatin1String(rows[i].id));
        EXPECT_EQ(all[i].name, QString::fromUtf8(rows[i].name));
        // The id is streamed because a failure would otherwise not say which row it came from.
        EXPECT_EQ(all[i].group, rows[i].group) << rows[i].id;
    }
}

TEST(LookTablesTest, StylesInTableOrderWithTheirNumbers) {
    const struct {
        const char* id;
        const char* name;
        double warmth, contrast, saturation;
    } rows[] = {
        {"standard", "Standard", 0, 1.0, 1.0},        {"richContrast", "Rich Contrast", -150, 1.16, 1.05},
        {"vibrant", "Vibrant", 0, 1.06, 1.28},        {"warm", "Warm", 420, 1.02, 1.04},
        {"cool", "Cool", -420, 1.02, 0.98},
    };
    const auto all = PhotographicStyle::all();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, QLatin1String(rows[i].id));
        EXPECT_EQ(all[i].name, QLatin1String(rows[i].name));
        // The three numbers are compared exactly, with no tolerance. That works while the table
        // holds the same double values; a 1.16 that passed through float would no longer equal the
        // 1.16 written here.
        EXPECT_EQ(all[i].warmth, rows[i].warmth);
        EXPECT_EQ(all[i].contrast, rows[i].contrast);
        EXPECT_EQ(all[i].saturation, rows[i].saturation);
    }
}

TEST(LookTablesTest, UnknownIdsFallBackToTheIdentityRows) {
    EXPECT_EQ(FilterPreset::preset(QStringLiteral("sepia")).id, QLatin1String("none"));
    EXPECT_EQ(FilterPreset::preset(QStringLiteral("sepia")).name, QLatin1String("Original"));
    EXPECT_EQ(FilterPreset::preset(QStringLiteral("Vivid")).id, QLatin1String("none"));  // ids are exact
    EXPECT_EQ(CreativeEffect::effect(QString()).name, QLatin1String("None"));
    EXPECT_EQ(CreativeEffect::effect(QString()).group, Group::none);
    // "vivid" is a row of the filter table but not of the style table, so an id from the wrong
    // table falls back like an unknown one.
    const PhotographicStyle& fallback = PhotographicStyle::style(QStringLiteral("vivid"));
    EXPECT_EQ(fallback.id, QLatin1String("standard"));
    EXPECT_EQ(fallback.name, QLatin1String("Standard"));
    EXPECT_EQ(fallback.warmth, 0);
    EXPECT_EQ(fallback.contrast, 1.0);
    EXPECT_EQ(fallback.saturation, 1.0);

    // Known ids follow the fallbacks, since a lookup that returned the first row for everything
    // would pass all the checks above.
    EXPECT_EQ(FilterPreset::preset(QStringLiteral("noir")).name, QLatin1String("Noir"));
    EXPECT_EQ(CreativeEffect::effect(QStringLiteral("bloom")).name, QLatin1String("Dream"));
    EXPECT_EQ(PhotographicStyle::style(QStringLiteral("cool")).warmth, -420);
}

TEST(LookTablesTest, GroupedListsFiveSectionsWithoutNone) {
    const auto& sections = CreativeEffect::grouped();
    const struct {
        Group group;
        // The counts add up to 23, which is the 24 rows of the effect table less "none".
        std::size_t count;
    } expected[] = {{Group::multiply, 4}, {Group::distort, 4}, {Group::stylize, 6}, {Group::illustrated, 4}, {Group::retro, 5}};
    ASSERT_EQ(sections.size(), std::size(expected));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].first, expected[i].group);
        EXPECT_EQ(sections[i].second.size(), expected[i].count);
        for (const CreativeEffect& effect : sections[i].second) EXPECT_NE(effect.id, QLatin1String("none"));
    }
    // Sections keep the table's order inside them as well. The first three of the last section's
    // checks would be CRT, Halftone and Crystal; mid(2) starts at Crystal, where the shown names
    // begin to differ from the ids.
    QStringList multiply, retro;
    for (const auto& effect : sections.front().second) multiply << effect.name;
    for (const auto& effect : sections.back().second) retro << effect.name;
    EXPECT_EQ(multiply, (QStringList{"Army", "Crowd", "Kaleidoscope", "Mirror"}));
    EXPECT_EQ(retro.mid(2), (QStringList{"Crystal", "Pixels", "Dream"}));
}

TEST(LookTablesTest, GroupRawValuesRoundTrip) {
    const char* raws[] = {"None", "Multiply", "Distort", "Stylize", "Illustrated", "Retro"};
    ASSERT_EQ(std::size(kAllEffectGroups), std::size(raws));
    for (std::size_t i = 0; i < std::size(raws); ++i) {
        EXPECT_EQ(toRaw(kAllEffectGroups[i]), QLatin1String(raws[i]));
        // Both directions are checked against the same index, so two groups with swapped names
        // would fail even though a bare round trip would succeed.
        EXPECT_EQ(effectGroupFromRaw(QLatin1String(raws[i])), kAllEffectGroups[i]);
    }
    // The match is case-sensitive: "Retro" is a group, "retro" gives no value.
    EXPECT_EQ(effectGroupFromRaw(QStringLiteral("retro")), std::nullopt);
}

// Equality looks at the id alone, so == cannot show that two rows agree in their other fields; the
// table tests above therefore compare field by field.
TEST(LookTablesTest, RowsAreEqualWhenTheirIdsAre) {
    const FilterPreset renamed{QStringLiteral("vivid"), QStringLiteral("Something else")};
    EXPECT_EQ(renamed, FilterPreset::preset(QStringLiteral("vivid")));
    EXPECT_NE(renamed, FilterPreset::preset(QStringLiteral("noir")));
    // A copy, so that the new name changes this object and not the row in the table.
    CreativeEffect effect = CreativeEffect::effect(QStringLiteral("army"));
    effect.name = QStringLiteral("Other");
    EXPECT_EQ(effect, CreativeEffect::effect(QStringLiteral("army")));
    PhotographicStyle style = PhotographicStyle::style(QStringLiteral("warm"));
    // The table has 420 here, and the rows still count as equal.
    style.warmth = 0;
    EXPECT_EQ(style, PhotographicStyle::style(QStringLiteral("warm")));
}

}  // namespace
