/*
 * Drives the filter and effect pickers with real clicks against one shared OrluneState. A click on
 * a capsule opens or closes its popover, a click on a chip writes an id into the state, and the
 * capsule's name and ink are then read back as the state's answer. Ids are also set directly,
 * including one the catalogue does not hold, to see how capsule and chips behave without a click.
 * The tests that use no fixture check the column and height arithmetic through static functions,
 * without building a widget.
 */
#include "camera_ui/look_pickers/effect_picker.h"
#include "camera_ui/look_pickers/filter_button.h"
#include "camera_ui/look_pickers/look_capsule_button.h"
#include "core/look_catalogue.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "ui/controls/filter_strip.h"
#include "ui/painting/palette.h"
#include "ui/sheets/popover.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts checked chips, so a test can tell "exactly one lit" and "none lit" apart from "the
// expected one is lit".
int litCount(const std::vector<QAbstractButton*>& chips) {
    return static_cast<int>(std::count_if(chips.begin(), chips.end(), [](QAbstractButton* chip) { return chip->isChecked(); }));
}

// Both pickers share one state and one host window. The members are destroyed in reverse order, so
// the host takes its child pickers down while the state they were given still exists.
class LookPickersTest : public ::testing::Test {
protected:
    LookPickersTest() {
        // The pickers are made as children before the host is shown, so they appear together with
        // it. No layout is involved, so each gets its place and its size hint by hand.
        host.resize(600, 300);
        filter = new FilterButton(state, WindowSession::x11, &host);
        filter->setGeometry(QRect(QPoint(150, 250), filter->sizeHint()));
        effect = new EffectPicker(state, WindowSession::x11, &host);
        effect->setGeometry(QRect(QPoint(350, 250), effect->sizeHint()));
        host.move(100, 500);
        host.show();
    }

    // Declared first so that the zero time scale already holds when the widgets are built, and
    // popovers open and close without a wait.
    ScopedTimeScale instant{0};
    OrluneState state;
    QWidget host;
    FilterButton* filter;
    EffectPicker* effect;
};

TEST(FilterStrip, ColumnsOfAtLeast104PointsSevenApart) {
    // n columns need 104n + 7(n - 1) points, which gives (width + 7) / 111 rounded down, with at
    // least one. 215 gives 222 / 111 = 2 exactly, 326 gives 333 / 111 = 3, and 0 and 103 fall
    // below one column but still get it.
    const std::pair<int, int> widths[] = {{0, 1}, {103, 1}, {215, 2}, {230, 2}, {326, 3}, {1000, 9}};
    for (const auto& [width, columns] : widths) EXPECT_EQ(FilterStrip::columns(width), columns) << width;
}

TEST_F(LookPickersTest, TheFilterCapsuleNamesTheFilterAndTheStripLightsOnlyAnExactId) {
    filter->capsule()->click();
    ASSERT_TRUE(filter->isOpen());
    EXPECT_EQ(filter->popover()->width(), FilterButton::kPopoverWidth);
    FilterStrip* strip = filter->strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->chips().size(), FilterPreset::all().size());

    EXPECT_EQ(filter->capsule()->name(), "Original");
    // The default filter is drawn in the plain chrome ink. The accent ink further down marks an id
    // other than the default.
    EXPECT_EQ(filter->capsule()->labelColor(), Palette::chrome().in(filter->capsule()));
    EXPECT_TRUE(strip->chips().front()->isChecked());
    EXPECT_EQ(litCount(strip->chips()), 1);

    state.setMode(CaptureMode::portrait);  // looks stay set only in portrait and cinematic
    // An unknown id borrows the default's name, but it is not the default: the ink turns to accent
    // and no chip lights, not even the first.
    state.setFilterID(QStringLiteral("bogus"));
    EXPECT_EQ(filter->capsule()->name(), "Original");
    EXPECT_EQ(filter->capsule()->labelColor(), Palette::accentInk(filter->capsule()));
    EXPECT_EQ(litCount(strip->chips()), 0);

    const auto presets = FilterPreset::all();
    // Chips stand in catalogue order, so index i means the same filter in both lists. Lighting one
    // must also put out the one before, hence the count.
    for (std::size_t i = 0; i < presets.size(); ++i) {
        state.setFilterID(presets[i].id);
        EXPECT_EQ(litCount(strip->chips()), 1) << presets[i].id.toStdString();
        EXPECT_TRUE(strip->chips()[i]->isChecked()) << presets[i].id.toStdString();
        EXPECT_EQ(strip->chips()[i]->toolTip(), presets[i].name);
    }

    // A pick sets the id and keeps the popover open, also on the lit chip.
    QTest::mouseClick(strip->chips()[5], Qt::LeftButton);
    EXPECT_EQ(state.filterID(), presets[5].id);
    EXPECT_EQ(filter->capsule()->name(), presets[5].name);
    // Picking the lit chip again must not toggle it off: the id stays as it was.
    QTest::mouseClick(strip->chips()[5], Qt::LeftButton);
    EXPECT_EQ(state.filterID(), presets[5].id);
    EXPECT_TRUE(filter->isOpen());

    filter->capsule()->click();
    EXPECT_FALSE(filter->isOpen());
}

// Unlike the filter strip, this popover closes on a pick, so the test has to reopen it before the
// next one.
TEST_F(LookPickersTest, EveryEffectPickClosesThePopover) {
    state.setMode(CaptureMode::portrait);
    effect->capsule()->click();
    ASSERT_TRUE(effect->isOpen());
    EXPECT_EQ(effect->popover()->width(), EffectPicker::kPopoverWidth);
    QList<QAbstractButton*> chips = effect->chips();
    // The expected number of chips comes from the catalogue's groups, so a new effect needs no
    // change here. The extra one is "None", which stands first and belongs to no group.
    std::size_t effects = 0;
    for (const auto& [group, members] : CreativeEffect::grouped()) effects += members.size();
    ASSERT_EQ(static_cast<std::size_t>(chips.size()), effects + 1) << "None, then every grouped effect";
    EXPECT_EQ(chips.front()->text(), "None");
    EXPECT_TRUE(chips.front()->isChecked());
    EXPECT_TRUE(effect->showsScrollHint());
    // The height limit covers the content, and the popover's arrow comes on top of it.
    EXPECT_LE(effect->popover()->height(), EffectPicker::kMaxHeight + Popover::kArrowHeight);

    // Found by its text, not by an index, because its position depends on the grouping. The text
    // and the stored id differ: "Pixels" writes "pixellate".
    QAbstractButton* pixels = nullptr;
    for (QAbstractButton* chip : chips)
        if (chip->text() == "Pixels") pixels = chip;
    ASSERT_NE(pixels, nullptr);
    QTest::mouseClick(pixels, Qt::LeftButton);
    EXPECT_EQ(state.effectID(), "pixellate");
    EXPECT_FALSE(effect->isOpen());
    EXPECT_EQ(effect->capsule()->name(), "Pixels");
    EXPECT_EQ(effect->capsule()->labelColor(), Palette::accentInk(effect->capsule()));

    effect->capsule()->click();
    ASSERT_TRUE(effect->isOpen());
    // The chips are asked for again after reopening instead of being taken from the list above.
    QTest::mouseClick(effect->chips().front(), Qt::LeftButton);
    EXPECT_EQ(state.effectID(), "none");
    EXPECT_FALSE(effect->isOpen());

    // As with the filter, an unknown id reads "None" in accent ink, and on reopening not even the
    // "None" chip is lit.
    state.setEffectID(QStringLiteral("bogus"));
    EXPECT_EQ(effect->capsule()->name(), "None");
    EXPECT_EQ(effect->capsule()->labelColor(), Palette::accentInk(effect->capsule()));
    effect->capsule()->click();
    const QList<QAbstractButton*> reopened = effect->chips();
    EXPECT_TRUE(std::none_of(reopened.begin(), reopened.end(), [](QAbstractButton* chip) { return chip->isChecked(); }));
}

TEST(EffectPicker, TheHeightFollowsTheScreenUnderThePointer) {
    // With 1000 points visible the height is 460, with 500 it shrinks to 330, and an unknown
    // screen is treated like the tall one.
    const std::pair<std::optional<int>, double> heights[] = {{1000, 460}, {500, 330}, {std::nullopt, 460}};
    for (const auto& [visible, height] : heights) EXPECT_DOUBLE_EQ(EffectPicker::maxHeight(visible), height);
    // Five sections of twelve rows need 547 points: never room without scrolling.
    EXPECT_FALSE(EffectPicker::fits(5, 12, 460));
    EXPECT_TRUE(EffectPicker::fits(1, 2, 460));
}

}  // namespace
