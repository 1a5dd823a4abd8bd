/*
 * Checks how an icon, a frame index and a direction become a frame name, and how icons convert to
 * and from their stored names.
 */
#include "core/menu_bar_icon.h"
#include "core/preference_choices.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuBarIconTest, FrameNamesWrapAroundTheGlyphsOwnSet) {
    // The index wraps by each glyph's own frame count: cat has five, so 5 gives 0, and beagle has
    // nine, so 17 gives 8. A negative index counts from the end: -1 gives 4 for frog, where a
    // plain remainder would stay -1.
    const struct {
        MenuBarIcon icon;
        int index;
        bool facingLeft;
        const char* name;
    } cases[] = {
        {MenuBarIcon::hike, 12, true, "hikeleft-2"},  {MenuBarIcon::hike, 12, false, "hike-2"},
        {MenuBarIcon::horse, 12, true, "horse-0"},    {MenuBarIcon::bike, 9, true, "bikeleft-9"},
        {MenuBarIcon::cat, 4, false, "cat-4"},        {MenuBarIcon::cat, 5, false, "cat-0"},
        {MenuBarIcon::beagle, 17, false, "beagle-8"}, {MenuBarIcon::tamsel, 0, true, "tamsel-0"},
        {MenuBarIcon::frog, -1, false, "frog-4"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(frameName(row.icon, row.index, row.facingLeft), QString::fromLatin1(row.name)) << row.name;
}

TEST(MenuBarIconTest, OnlyBikeAndHikeHaveLeftFacingFolders) {
    EXPECT_EQ(folder(MenuBarIcon::horse, true), QStringLiteral("horse"));
    EXPECT_EQ(folder(MenuBarIcon::bike, true), QStringLiteral("bikeleft"));
    EXPECT_EQ(folder(MenuBarIcon::hike, true), QStringLiteral("hikeleft"));
    EXPECT_EQ(folder(MenuBarIcon::hike, false), QStringLiteral("hike"));
}

TEST(MenuBarIconTest, RawValuesRoundTripAndUnknownNamesGiveNothing) {
    for (const MenuBarIcon icon : kAllMenuBarIcons) EXPECT_EQ(menuBarIconFromRaw(toRaw(icon)), icon);
    // Matching is case-sensitive, and a folder name is not an icon name.
    EXPECT_EQ(menuBarIconFromRaw(QStringLiteral("Tamsel")), std::nullopt);
    EXPECT_EQ(menuBarIconFromRaw(QStringLiteral("hikeleft")), std::nullopt);
}

}  // namespace
