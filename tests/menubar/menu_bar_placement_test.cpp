// Where the tray panel opens.
#include "menubar/menu_bar_placement.h"

#include <gtest/gtest.h>

namespace {

using MenuBarPlacement::Screen;

// A 1920 x 1080 screen with a 27 px panel at its top.
const Screen kScreen{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)};
const Screen kRightScreen{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
const QSize kPanel(268, 420);

TEST(MenuBarPlacement, CentresUnderTheItemInsideTheVisibleFrame) {
    const struct {
        const char* what;
        std::optional<QRect> item;
        QPoint pointer;
        QSize panel;
        QPoint origin;
    } cases[] = {
        {"centred item", QRect(950, 2, 20, 22), {}, kPanel, {826, 30}},
        {"item at the far right", QRect(1900, 2, 20, 22), {}, kPanel, {1644, 30}},
        {"item at the far left", QRect(0, 2, 10, 22), {}, kPanel, {8, 30}},
        // Too wide for the screen: the right-hand margin is applied last.
        {"panel wider than the screen", QRect(950, 2, 20, 22), {}, QSize(2000, 420), {-88, 30}},
        // A tray at the bottom: the panel would pass the visible bottom, so it goes above.
        {"bottom tray", QRect(950, 1056, 20, 22), {}, kPanel, {826, 1056 - 6 - 420}},
        // No geometry (StatusNotifierItem hosts give none): the pointer stands for the item.
        {"no geometry", std::nullopt, {500, 10}, kPanel, {500 - 134, 17}},
        {"empty geometry", QRect(), {500, 10}, kPanel, {500 - 134, 17}},
    };
    for (const auto& each : cases) {
        const std::optional<QPoint> origin =
            MenuBarPlacement::origin(each.item, each.pointer, each.panel, {kScreen, kRightScreen}, kScreen);
        ASSERT_TRUE(origin) << each.what;
        EXPECT_EQ(*origin, each.origin) << each.what;
    }
}

TEST(MenuBarPlacement, TakesTheScreenTheItemIsOnElseThePrimary) {
    // On the right-hand screen the margins count from that screen.
    EXPECT_EQ(MenuBarPlacement::origin(QRect(3190, 2, 10, 22), {}, kPanel, {kScreen, kRightScreen}, kScreen),
              QPoint(1920 + 1280 - 268 - 8, 30));
    // On no screen at all: the primary one.
    EXPECT_EQ(MenuBarPlacement::origin(QRect(9000, 2, 10, 22), {}, kPanel, {kScreen, kRightScreen}, kScreen),
              QPoint(1644, 30));
    // Without any screen there is nowhere to put it.
    EXPECT_FALSE(MenuBarPlacement::origin(QRect(10, 2, 10, 22), {}, kPanel, {}, std::nullopt));
}

}  // namespace
