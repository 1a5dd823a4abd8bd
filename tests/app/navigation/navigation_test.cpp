/*
 * Exercises the tab list, the brand menu, the top bar, the side column and the backdrop through
 * their public calls and simulated mouse input. Rules without a widget, such as snapping and menu
 * placement, are called with plain numbers. The bar and the column are clicked or dragged, then
 * asked for their tab, offset and geometry. Those tests hold a time scale of 0 for as long as the
 * widget is used, so the end state can be read right after the input without waiting for an
 * animation.
 */
#include "app/navigation/brand_menu.h"
#include "app/navigation/nav_item.h"
#include "app/navigation/side_nav_column.h"
#include "ui/controls/capsule_button.h"
#include "app/navigation/top_tab_bar.h"
#include "core/time_scale.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct SnapCase {
    double offset;
    double snapped;
};

class SideColumnSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SideColumnSnap, RestsAtTheNearestPlace) {
    EXPECT_DOUBLE_EQ(SideNavColumn::snappedHeight(GetParam().offset), GetParam().snapped);
}

// The resting places are -260, 0 and 260, and the border lies halfway, at 130. Exactly 130 still
// belongs to the centre while 130.5 goes out to 260, so the comparison is strict on both sides.
// Offsets far outside, such as 900, stop at the outermost place.
INSTANTIATE_TEST_SUITE_P(Table, SideColumnSnap,
                         ::testing::Values(SnapCase{0, 0}, SnapCase{130, 0}, SnapCase{-130, 0}, SnapCase{130.5, 260},
                                           SnapCase{-130.5, -260}, SnapCase{900, 260}, SnapCase{-900, -260}));

TEST(NavTab, TitlesSymbolsAndRawValues) {
    EXPECT_EQ(title(NavTab::gallery), QStringLiteral("Photos"));
    EXPECT_EQ(symbol(NavTab::gallery), QStringLiteral("photo.on.rectangle.angled"));
    EXPECT_EQ(symbol(NavTab::settings), QStringLiteral("gearshape.fill"));
    // Writing a tab as its raw string and reading it back must give the same tab, also for tabs
    // added to kAllNavTabs later. A string that is no tab's raw value yields an empty optional
    // rather than a default tab.
    for (const NavTab tab : kAllNavTabs) EXPECT_EQ(navTabFromRaw(toRaw(tab)), tab);
    EXPECT_FALSE(navTabFromRaw(QStringLiteral("Camera")).has_value());
}

TEST(BrandMenu, ItemsInOrder) {
    const std::vector<BrandMenuItem> items = BrandMenu::items();
    // A fatal check, because the lines below index up to items[7] and a shorter vector would be
    // read past its end.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].title, QStringLiteral("All Features"));
    EXPECT_EQ(items[1].title, QStringLiteral("Keyboard Shortcuts"));
    EXPECT_EQ(items[2].title, QStringLiteral("Settings\u2026"));
    EXPECT_EQ(items[2].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(items[3].isSeparator());
    EXPECT_EQ(items[4].action, BrandMenuAction::checkForUpdates);
    EXPECT_TRUE(items[5].isSeparator());
    EXPECT_EQ(items[6].title, QStringLiteral("Help"));
    EXPECT_EQ(items[7].action, BrandMenuAction::showPrivacyPolicy);
}

TEST(BrandMenu, ChoosingAnItemReportsItsAction) {
    std::optional<BrandMenuAction> chosen;
    // The caller owns the built menu, hence the unique_ptr. The callback writes to chosen by
    // reference, so chosen is declared first and outlives the menu.
    std::unique_ptr<QMenu> menu(BrandMenu::build([&chosen](BrandMenuAction a) { chosen = a; }));
    const QList<QAction*> actions = menu->actions();
    // Separators are QActions too, so the count and the positions match items(): index 2 is
    // Settings in both.
    ASSERT_EQ(actions.size(), 8);
    actions[2]->trigger();
    EXPECT_EQ(chosen, BrandMenuAction::showSettings);
}

TEST(BrandMenu, PlacementBesideOrUnderTheIcon) {
    const QRect icon(100, 200, 22, 22);
    // Beside the icon, the menu starts 8 past its right side (100 + 22 + 8 = 130) at the icon's
    // top. Under it, the 180 wide menu is centred on x = 100 + 22 / 2 = 111, which gives 21, and
    // starts 7 below the icon (200 + 22 + 7 = 229). QRect::center() would round that middle down
    // to 110. An empty rectangle has no place to hang from and gives no position.
    EXPECT_EQ(BrandMenu::position(icon, true, 180), QPoint(130, 200));
    EXPECT_EQ(BrandMenu::position(icon, false, 180), QPoint(111 - 90, 229));
    EXPECT_FALSE(BrandMenu::position(QRect(), false, 180).has_value());
}

TEST(TopTabBar, OnlyTheSelectedTabShowsItsTitle) {
    ScopedTimeScale stopped(0);
    TopTabBar bar(NavTab::camera);
    bar.placeIn(QRect(0, 0, 1000, 700));
    // Measured while camera is still selected, so this is the width without a title. The same
    // button must grow by more than 20 once the click selects it.
    const int plainWidth = bar.button(NavTab::gallery)->sizeHint().width();
    QSignalSpy chosen(&bar, &TopTabBar::tabChosen);
    QTest::mouseClick(bar.button(NavTab::gallery), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().value<NavTab>(), NavTab::gallery);
    EXPECT_EQ(bar.tab(), NavTab::gallery);
    EXPECT_TRUE(bar.button(NavTab::gallery)->isChecked());
    EXPECT_FALSE(bar.button(NavTab::camera)->isChecked());
    EXPECT_GT(bar.button(NavTab::gallery)->sizeHint().width(), plainWidth + 20);
    // Centred, 26 points from the top.
    EXPECT_EQ(bar.y(), 26);
    // QRect::center() rounds to whole pixels, so the middle of the 1000 wide area is allowed to be
    // off by one.
    EXPECT_NEAR(bar.geometry().center().x(), 500, 1);
}

class SideColumn : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 900);
        column->placeIn(window.rect());
        window.show();
    }

    // Presses at the middle of the widget, moves in two steps and releases at the end point. The
    // points are in the widget's own coordinates, so if a step shifts the widget, the next point
    // is counted from its new position.
    void drag(QWidget* from, int dx, int dy) {
        const QPoint start = from->rect().center();
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, start + QPoint(dx / 2, dy / 2));
        QTest::mouseMove(from, start + QPoint(dx, dy));
        QTest::mouseRelease(from, Qt::LeftButton, {}, start + QPoint(dx, dy));
    }

    // Declared before the widgets so that the zero time scale already holds when the column is
    // constructed. The column belongs to window, its parent, and must not be deleted here.
    ScopedTimeScale stopped{0};
    QWidget window;
    SideNavColumn* column = new SideNavColumn(NavTab::camera, &window);
};

TEST_F(SideColumn, SitsAtTheLeadingEdgeVerticallyCentred) {
    EXPECT_EQ(column->glassGeometry().left(), 16);
    EXPECT_EQ(column->glassGeometry().width(), 50);
    EXPECT_NEAR(column->glassGeometry().center().y(), 450, 1);
}

TEST_F(SideColumn, ClickingAnItemSelectsItAndMovesTheMarker) {
    QSignalSpy chosen(column, &SideNavColumn::tabChosen);
    const int before = column->markerGeometry().center().y();
    QTest::mouseClick(column->item(NavTab::settings), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(column->tab(), NavTab::settings);
    EXPECT_TRUE(column->item(NavTab::settings)->isSelected());
    EXPECT_FALSE(column->item(NavTab::camera)->isSelected());
    // The marker's geometry is in the column's coordinates, so the item's rectangle is mapped into
    // the column before the two centres are compared.
    const QRect settings(column->item(NavTab::settings)->mapTo(column, QPoint(0, 0)), column->item(NavTab::settings)->size());
    EXPECT_GT(column->markerGeometry().center().y(), before);
    EXPECT_NEAR(column->markerGeometry().center().y(), settings.center().y(), 1);
    EXPECT_EQ(column->item(NavTab::settings)->toolTip(), QStringLiteral("Settings"));
}

TEST_F(SideColumn, ADragSnapsVerticallyAndReturnsHorizontally) {
    QSignalSpy chosen(column, &SideNavColumn::tabChosen);
    drag(column->item(NavTab::screen), 40, -200);
    EXPECT_EQ(chosen.count(), 0);  // a drag is not a click
    EXPECT_FALSE(column->isDragging());
    // Offsets count from the vertically centred place and are negative upwards. The sideways part
    // of the drag leaves nothing behind.
    EXPECT_EQ(column->navOffset(), QPointF(0, -260));
    EXPECT_EQ(column->navAnchor(), QPointF(0, -260));
    EXPECT_NEAR(column->glassGeometry().center().y(), 450 - 260, 1);

    drag(column->item(NavTab::gallery), 0, 100);  // from -260 to -160: back to the centre
    EXPECT_EQ(column->navOffset(), QPointF(0, 0));
}

TEST_F(SideColumn, ShortMovesStayClicks) {
    QSignalSpy chosen(column, &SideNavColumn::tabChosen);
    // A move of (3, 4) is 5 pixels long and stays below the point where a press becomes a drag, so
    // the release still chooses the tab and the column does not shift.
    drag(column->item(NavTab::gallery), 3, 4);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(column->navOffset(), QPointF(0, 0));
}

}  // namespace

#include "ui/animated_value.h"
#include "ui/painting/backdrop_view.h"

namespace {

TEST(BackdropView, ChangesOfChoiceCrossFade) {
    BackdropView view(Backdrop::sunrise);
    view.resize(200, 150);
    {
        // The scale is above zero, so the fade is still running when it is asked about right after
        // the call. The new choice is reported at once, not when the fade ends.
        ScopedTimeScale quick(0.05);
        view.setChoice(Backdrop::wallpaper);
        EXPECT_EQ(view.choice(), Backdrop::wallpaper);
        EXPECT_TRUE(view.findChild<AnimatedValue*>()->isAnimating());
    }
    ScopedTimeScale stopped(0);
    // No events are processed after the first fade begins, so this change arrives on top of it. At
    // scale 0 it must still leave nothing animating.
    view.setChoice(Backdrop::plain);
    EXPECT_FALSE(view.findChild<AnimatedValue*>()->isAnimating());
}

}  // namespace
