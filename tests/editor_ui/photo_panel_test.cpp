/*
 * Drives the photo column of the editor through its own widgets and compares what comes out in
 * three places: the recipe held by the editor state, the texts and checked chips of the panel, and
 * the number of previews asked of the fake editing backend. A test opens a photo through the
 * fixture, moves a slider or clicks a button, then reads the state back. Where a preview or the
 * grid matters, settle() has to run before the check. The fake must be set up before openPhoto(),
 * and a test that needs a second screen deletes the first one.
 */
#include "editor_fixture.h"

#include "core/look_catalogue.h"
#include "editor_ui/canvas/crop_grid.h"
#include "editor_ui/column/crop_row.h"
#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/photo/photo_panel.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/filter_strip.h"
#include "ui/painting/thirds_grid.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <vector>

namespace {

using PhotoPanelTest = EditorFixture;
using CropRowTest = EditorFixture;

// The order of the texts is the order of sliders(), which the tests also index by number: 0 is
// exposure, 2 highlights and 5 temperature.
QStringList valueTexts(const PhotoPanel& panel) {
    QStringList texts;
    for (const EditorSlider* slider : panel.sliders()) texts << slider->valueLabel()->text();
    return texts;
}

TEST_F(PhotoPanelTest, FreshValueTexts) {
    EditorScreen& screen = openPhoto();
    const PhotoPanel& panel = *screen.imageControls();
    // These are the neutral values, so the same list must come back after a reset. Neutral need
    // not be the middle of a range: 6500 K lies between 3000 and 9000.
    EXPECT_EQ(valueTexts(panel), (QStringList{"0.0 EV", "1.00", "1.00", "0.00", "1.00", "6500 K", "0", "0.00", "0.00"}));
    EXPECT_FALSE(panel.resetButton()->isEnabled());
    EXPECT_FALSE(panel.summaryLabel()->isVisible());
    EXPECT_EQ(panel.filterStrip()->selected(), QStringLiteral("none"));
    EXPECT_TRUE(panel.cropRow()->chip(AspectPreset::Kind::free)->isChecked());
}

// Position 0 and position kSteps are the two ends of a range, so each row pins a range and its
// text format together.
TEST_F(PhotoPanelTest, RangeEndsReadAsPrintfWritesThem) {
    EditorScreen& screen = openPhoto();
    const auto& sliders = screen.imageControls()->sliders();
    struct Case {
        int slider;
        int position;
        const char* text;
    };
    const std::vector<Case> cases{
        {0, 0, "-2.0 EV"}, {0, EditorSlider::kSteps, "2.0 EV"}, {5, 0, "3000 K"}, {5, EditorSlider::kSteps, "9000 K"},
        {6, 0, "-100"},    {1, 0, "0.50"},
    };
    for (const Case& c : cases) {
        sliders[c.slider]->slider()->setValue(c.position);
        EXPECT_EQ(sliders[c.slider]->valueLabel()->text(), QString::fromLatin1(c.text)) << c.text;
    }
    // printf rounds the binary value, as the C library does everywhere.
    EXPECT_EQ(EditorSlider::valueText("%.2f", 0.125F), QStringLiteral("0.12"));
    // The fraction is dropped from the text alone; valueText() is static and changes no slider.
    EXPECT_EQ(EditorSlider::valueText("%.0f K", 6500.4F), QStringLiteral("6500 K"));
}

TEST_F(PhotoPanelTest, SlidersWriteFloatsNarrowedFromTheirRange) {
    EditorScreen& screen = openPhoto();
    EditorSlider* temperature = screen.imageControls()->sliders()[5];
    // 4500 K is a quarter of the way from 3000 to 9000, so position 2500 being a quarter implies
    // 10000 steps.
    temperature->slider()->setValue(2500);
    EXPECT_EQ(screen.editorState().adjustments().temperature, 4500.0F);
    EXPECT_EQ(temperature->valueAt(EditorSlider::kSteps), 9000.0F);
    // The inverse is rounded to a whole step: 3500 / 6000 of 10000 steps is 5833.33, which gives
    // 5833. A value read back from that position is therefore slightly off 6500.
    EXPECT_EQ(temperature->positionOf(6500.0F), 5833);
}

// A plain QSlider moves on a wheel turn, which would change the recipe while the user means to
// scroll the column. One notch down, an angle delta of -120, is sent straight to the slider.
TEST_F(PhotoPanelTest, AWheelOverASliderLeavesTheRecipe) {
    EditorScreen& screen = openPhoto();
    QSlider* temperature = screen.imageControls()->sliders()[5]->slider();
    const QPointF centre = QRectF(temperature->rect()).center();
    QWheelEvent wheel(centre, temperature->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(temperature, &wheel);
    EXPECT_EQ(screen.editorState().adjustments(), ImageAdjustments{});
}

// The Reset button follows a comparison of the whole recipe, not a record of edits: going back to
// neutral by hand disables it again.
TEST_F(PhotoPanelTest, ResetFollowsEqualityWithTheNeutralRecipe) {
    EditorScreen& screen = openPhoto();
    PhotoPanel& panel = *screen.imageControls();
    CapsuleButton* reset = panel.resetButton();
    EditorSlider* highlights = panel.sliders()[2];

    // Highlights are neutral at the top of their range, 1.00, so half way is a change and kSteps
    // undoes it.
    highlights->slider()->setValue(EditorSlider::kSteps / 2);
    EXPECT_TRUE(reset->isEnabled());
    highlights->slider()->setValue(EditorSlider::kSteps);
    EXPECT_FALSE(reset->isEnabled());

    panel.cropRow()->chip(AspectPreset::Kind::fourThree)->click();
    EXPECT_TRUE(reset->isEnabled());
    reset->click();
    EXPECT_FALSE(reset->isEnabled());

    // Four quarter turns show the same picture as none, but the count is 4 and not 0, so the
    // recipe differs from the neutral one and Reset stays enabled.
    for (int i = 0; i < 4; ++i) panel.cropRow()->turnRightButton()->click();
    EXPECT_EQ(screen.editorState().adjustments().rotationQuarters, 4);
    EXPECT_TRUE(reset->isEnabled());

    // Everything back, Free included.
    panel.sliders()[0]->slider()->setValue(0);
    // The changes pile up on the four turns left from above, so a single reset has to undo slider,
    // filter, aspect, rotation and Auto Enhance at once.
    panel.filterStrip()->chips()[1]->click();
    panel.cropRow()->chip(AspectPreset::Kind::sixteenNine)->click();
    panel.autoButton()->click();
    reset->click();
    EXPECT_EQ(screen.editorState().adjustments(), ImageAdjustments{});
    EXPECT_EQ(screen.editorState().aspect(), AspectPreset::Kind::free);
    // The analysis and the aspect are kept in the editor state beside the adjustments, so
    // comparing the recipe alone would not notice if either survived.
    EXPECT_FALSE(screen.editorState().analysis());
    EXPECT_FALSE(panel.summaryLabel()->isVisible());
    EXPECT_TRUE(panel.cropRow()->chip(AspectPreset::Kind::free)->isChecked());
    EXPECT_EQ(panel.filterStrip()->selected(), QStringLiteral("none"));
    EXPECT_EQ(valueTexts(panel), (QStringList{"0.0 EV", "1.00", "1.00", "0.00", "1.00", "6500 K", "0", "0.00", "0.00"}));
    EXPECT_FALSE(reset->isEnabled());
}

TEST_F(PhotoPanelTest, RendersAskedFor) {
    EditorScreen& screen = openPhoto();
    PhotoPanel& panel = *screen.imageControls();
    // Looks up the chip when it is called, not when the table is built. It pairs presets and chips
    // by index, so the strip must list its chips in the order of FilterPreset::all().
    const auto chosenFilter = [&] {
        const auto presets = FilterPreset::all();
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presets[i].id == screen.editorState().adjustments().filterID) return panel.filterStrip()->chips()[i];
        return static_cast<QAbstractButton*>(nullptr);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        int renders;
    };
    // The cases share one screen and run in this order, each starting from the recipe the last one
    // left. Reset comes last because a disabled button ignores click(), and by then the recipe is
    // no longer neutral. Tapping the chosen aspect again does ask for a render, unlike tapping the
    // chosen filter again.
    const std::vector<Case> cases{
        {"re-tapping the chosen filter", [&] { chosenFilter()->click(); }, 0},
        {"another filter", [&] { panel.filterStrip()->chips()[2]->click(); }, 1},
        {"re-tapping the chosen aspect", [&] { panel.cropRow()->chip(AspectPreset::Kind::free)->click(); }, 1},
        {"a new aspect", [&] { panel.cropRow()->chip(AspectPreset::Kind::square)->click(); }, 1},
        {"one slider step", [&] {
             QSlider* exposure = panel.sliders()[0]->slider();
             exposure->setValue(exposure->value() + 1);
         }, 1},
        {"a quarter turn", [&] { panel.cropRow()->turnLeftButton()->click(); }, 1},
        {"Auto Enhance", [&] { panel.autoButton()->click(); }, 1},
        {"Reset", [&] { panel.resetButton()->click(); }, 1},
    };
    for (const Case& c : cases) {
        // The counter runs on across cases, so the difference from before the action is what
        // belongs to this case.
        const int before = fake_->previews;
        c.act();
        settle();
        EXPECT_EQ(fake_->previews - before, c.renders) << c.name;
    }
}

// Crops are fractions of the source, as large as the aspect allows and centred. A square on
// 4000x3000 is 3000 wide, 3000 / 4000 = 0.75, leaving (1 - 0.75) / 2 = 0.125 on each side. When
// the photo does not open its size is unknown and a 16:9 source is assumed: a square then takes 9
// / 16 = 0.5625 of the width.
TEST_F(CropRowTest, CentredCropsOnTheSourceSize) {
    struct Case {
        const char* name;
        QSize photo;
        bool opens;
        AspectPreset aspect;
        ImageAdjustments::UnitRect crop;
    };
    const std::vector<Case> cases{
        {"1:1 on 4000x3000", QSize(4000, 3000), true, AspectPreset::Kind::square, {0.125, 0, 0.75, 1}},
        {"4:3 on 4000x3000", QSize(4000, 3000), true, AspectPreset::Kind::fourThree, {0, 0, 1, 1}},
        {"16:9 on 4000x3000", QSize(4000, 3000), true, AspectPreset::Kind::sixteenNine, {0, 0.125, 1, 0.75}},
        {"1:1 on 3000x4000", QSize(3000, 4000), true, AspectPreset::Kind::square, {0, 0.125, 1, 0.75}},
        {"1:1 unknown size", QSize(4000, 3000), false, AspectPreset::Kind::square, {0.21875, 0, 0.5625, 1}},
    };
    for (const Case& c : cases) {
        // Size and readability are set on a new fake before the screen opens, so that no case sees
        // the photo of the one before.
        fake_ = FakeEditing::make();
        fake_->photoSize = c.photo;
        fake_->photoOpens = c.opens;
        EditorScreen& screen = openPhoto();
        screen.imageControls()->cropRow()->chip(c.aspect)->click();
        const ImageAdjustments& recipe = screen.editorState().adjustments();
        // A crop must be present even where it covers the whole picture, as 4:3 on 4000x3000 does.
        // That is why Reset is enabled in that row too.
        ASSERT_TRUE(recipe.crop) << c.name;
        EXPECT_DOUBLE_EQ(recipe.crop->x, c.crop.x) << c.name;
        EXPECT_DOUBLE_EQ(recipe.crop->y, c.crop.y) << c.name;
        EXPECT_DOUBLE_EQ(recipe.crop->width, c.crop.width) << c.name;
        EXPECT_DOUBLE_EQ(recipe.crop->height, c.crop.height) << c.name;
        EXPECT_EQ(screen.editorState().aspect(), c.aspect) << c.name;
        EXPECT_TRUE(screen.imageControls()->cropRow()->chip(c.aspect)->isChecked()) << c.name;
        EXPECT_FALSE(screen.imageControls()->cropRow()->chip(AspectPreset::Kind::free)->isChecked()) << c.name;
        EXPECT_TRUE(screen.imageControls()->resetButton()->isEnabled()) << c.name;
        // Ends this case's screen before the next openPhoto(); the references taken above are dead
        // from here.
        delete screen_.data();
    }
}

TEST_F(CropRowTest, ChipsKeepTheRestOfTheRecipeAndFreeRemovesTheCrop) {
    EditorScreen& screen = openPhoto();
    CropRow& row = *screen.imageControls()->cropRow();
    // Three quarters of the way from -2 to 2 EV is exactly 1.0, which lets the check below compare
    // floats for equality.
    screen.imageControls()->sliders()[0]->slider()->setValue(7500);
    row.turnRightButton()->click();
    row.chip(AspectPreset::Kind::sixteenNine)->click();
    EXPECT_EQ(screen.editorState().adjustments().exposure, 1.0F);
    EXPECT_EQ(screen.editorState().adjustments().rotationQuarters, 1);
    settle();
    // A 16:9 crop turned once shows a 9:16 picture.
    ASSERT_TRUE(screen.editorState().preview());
    // The long side is 1400, and 1400 * 9 / 16 = 787.5 is rounded up to 788.
    EXPECT_EQ(screen.editorState().preview()->size(), QSize(788, 1400));
    row.chip(AspectPreset::Kind::free)->click();
    EXPECT_FALSE(screen.editorState().adjustments().crop);
    EXPECT_EQ(screen.editorState().adjustments().rotationQuarters, 1);
}

// The count of quarter turns is kept as it is: one left gives -1, and six right from there give 5.
// Wrapped to 0..3 they would read 3 and 1.
TEST_F(CropRowTest, TurnsAreNotWrapped) {
    EditorScreen& screen = openPhoto();
    CropRow& row = *screen.imageControls()->cropRow();
    row.turnLeftButton()->click();
    EXPECT_EQ(screen.editorState().adjustments().rotationQuarters, -1);
    for (int i = 0; i < 6; ++i) row.turnRightButton()->click();
    EXPECT_EQ(screen.editorState().adjustments().rotationQuarters, 5);
    EXPECT_EQ(screen.editorState().aspect(), AspectPreset::Kind::free);
}

TEST_F(CropRowTest, GridShowsExactlyOverThePictureWhileAnAspectIsChosen) {
    fake_->photoOpens = false;
    EditorScreen& screen = openPhoto();
    CropGrid* grid = screen.canvas()->grid();
    CropRow& row = *screen.imageControls()->cropRow();
    // No preview: no grid, whatever the aspect.
    row.chip(AspectPreset::Kind::square)->click();
    settle();
    EXPECT_FALSE(grid->isVisible());
    // The first grid and row die with their screen, so the second half fetches both anew from the
    // screen it opens.
    delete screen_.data();

    fake_ = FakeEditing::make();
    EditorScreen& shown = openPhoto();
    grid = shown.canvas()->grid();
    CropRow& chips = *shown.imageControls()->cropRow();
    EXPECT_FALSE(grid->isVisible());
    chips.chip(AspectPreset::Kind::square)->click();
    settle();
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->opacity(), 1.0);
    const QRectF picture = shown.canvas()->pictureRect();
    EXPECT_EQ(grid->geometry(), picture.toRect());
    // The fitted square keeps the inset on its tighter side.
    const QRectF room = QRectF(shown.canvas()->rect()).adjusted(14, 14, -14, -14);
    EXPECT_DOUBLE_EQ(picture.height(), std::min(room.width(), room.height()));
    EXPECT_DOUBLE_EQ(picture.width(), picture.height());
    // The lines alternate: left vertical, upper horizontal, right vertical, lower horizontal. Each
    // runs to the far edge of the grid.
    const auto lines = ThirdsGrid::lines(grid->size());
    EXPECT_DOUBLE_EQ(lines[0].x1(), grid->width() / 3.0);
    EXPECT_DOUBLE_EQ(lines[1].y1(), grid->height() / 3.0);
    EXPECT_DOUBLE_EQ(lines[2].x1(), 2 * grid->width() / 3.0);
    EXPECT_DOUBLE_EQ(lines[3].y1(), 2 * grid->height() / 3.0);
    EXPECT_EQ(lines[0].y2(), grid->height());
    EXPECT_EQ(lines[1].x2(), grid->width());

    chips.chip(AspectPreset::Kind::free)->click();
    settle();
    EXPECT_FALSE(grid->isVisible());
}

}  // namespace
