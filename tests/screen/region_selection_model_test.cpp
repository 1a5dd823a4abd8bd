// The region overlay's rules, in points with the origin at the top-left:
// drawing, confirming, grips, the confirm bar and the readouts.
#include "screen/region_selection_model.h"

#include <gtest/gtest.h>

namespace {

using Model = RegionSelectionModel;
using Kind = Model::Outcome::Kind;

// The bounds that selections are cut at and that the bar and the readouts must keep to, unless a
// row brings its own view.
const QRectF kView(0, 0, 1440, 900);

// One whole stroke of the pointer. Only the release's outcome is returned; what the press answers
// is dropped, so tests that press a button of the bar call press themselves.
Model::Outcome drawn(Model& model, QPointF from, QPointF to) {
    model.press(from);
    model.drag(to);
    return model.release(to);
}

// A model that already holds rect. It has to be in explicit mode, because with confirmation on
// release the same stroke would finish at once and leave nothing to press or resize.
Model holding(const QRectF& rect, const QRectF& view = kView) {
    Model model(view, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")));
    drawn(model, rect.topLeft(), rect.bottomRight());
    return model;
}

// The limit of 4 is inclusive and applies to each side: 3.9 × 40 cancels although it is long
// enough one way. The direction of the drag does not matter, as the rectangle is put in order
// first.
TEST(RegionSelectionModelTest, OnReleaseARectangleOfFourByFourFinishes) {
    const struct {
        const char* name;
        QPointF from, to;
        Kind kind;
        QRectF rect;
    } table[] = {
        {"4 × 4 finishes", {100, 100}, {104, 104}, Kind::finish, QRectF(100, 100, 4, 4)},
        {"3.9 × 40 cancels", {100, 100}, {103.9, 140}, Kind::cancel, {}},
        {"a click cancels", {100, 100}, {100, 100}, Kind::cancel, {}},
        {"from the bottom-right corner, the same rectangle", {300, 250}, {100, 150}, Kind::finish,
         QRectF(100, 150, 200, 100)},
    };
    for (const auto& row : table) {
        // A new model for each row, so that no selection is carried over from the row before.
        Model model(kView, RegionPicking::Confirmation::onRelease());
        const auto outcome = drawn(model, row.from, row.to);
        EXPECT_EQ(outcome.kind, row.kind) << row.name;
        if (row.kind == Kind::finish) {
            EXPECT_EQ(outcome.rect, row.rect) << row.name;
        }
    }
}

// In explicit mode a release only holds the rectangle; ending takes a press on the bar, Escape or
// a click outside.
TEST(RegionSelectionModelTest, ExplicitModeHoldsTheRectangleUntilTheVerbCancelOrEscape) {
    const QRectF rect(400, 300, 300, 200);
    {
        Model model = holding(rect);
        ASSERT_TRUE(model.held());
        EXPECT_TRUE(model.showsControls());
        // The selection is 200 high, so its bar lies inside it: the bar starts at (425, 448) and
        // the start button's centre is (622, 467). The buttons must therefore be tried before the
        // area that moves the selection.
        const auto bars = model.barRects(rect);
        const auto verb = model.press(bars.start.center());
        EXPECT_EQ(verb.kind, Kind::finish);
        EXPECT_EQ(verb.rect, rect);
        // Pressed on the same model after the verb, so this also relies on the selection still
        // being held: an outcome is only reported, and the caller does the ending.
        EXPECT_EQ(model.press(bars.cancel.center()).kind, Kind::cancel);
        const auto menu = model.press(bars.options.center());
        EXPECT_EQ(menu.kind, Kind::options);
        // The button's lower left corner, here (505, 479), so that a menu opened there hangs under
        // its button.
        EXPECT_EQ(menu.anchor, bars.options.bottomLeft());
        EXPECT_EQ(model.escape().kind, Kind::cancel);
    }
    {
        Model model = holding(rect);
        model.press({50, 50});
        // Moved by one point only, which still counts as a click and not as a new selection.
        EXPECT_EQ(model.release({51, 51}).kind, Kind::cancel) << "a click outside returns none";
    }
    {
        Model model = holding(rect);
        EXPECT_EQ(drawn(model, {50, 50}, {90, 80}).kind, Kind::none);
        EXPECT_EQ(model.held(), QRectF(50, 50, 40, 30)) << "a drag outside replaces the selection";
    }
}

TEST(RegionSelectionModelTest, GripsResizeMoveFlipAndAreCutAtTheEdges) {
    {
        // A 10 × 10 selection: every grip overlaps the others; the bottom ones win.
        Model model = holding(QRectF(500, 500, 10, 10));
        model.press({505, 505});
        EXPECT_EQ(model.grip(), Model::Grip::bottomLeft);
    }
    {
        Model model = holding(QRectF(500, 500, 200, 200));
        // Seven points in from the corner both ways: inside the corner's grip and inside the
        // selection at once.
        model.press({507, 507});
        EXPECT_EQ(model.grip(), Model::Grip::topLeft) << "a grip square beats the move area";
    }
    {
        // A tall selection holds the bar inside; the bar's background moves the selection.
        const QRectF tall(400, 200, 400, 300);
        Model model = holding(tall);
        const auto bars = model.barRects(tall);
        // The first button begins 10 from the bar's left edge, so 3 is on the bar but on no
        // button: (478, 467) here.
        const QPointF background(bars.bar.left() + 3, bars.bar.center().y());
        ASSERT_TRUE(tall.contains(background));
        EXPECT_EQ(model.press(background).kind, Kind::none);
        EXPECT_EQ(model.grip(), Model::Grip::move);
    }
    const struct {
        const char* name;
        QRectF held;
        QPointF from;
        // The points of one unbroken drag; the release comes at the last of them, so a path must
        // not be empty.
        std::vector<QPointF> path;
        // A move is reckoned from the rectangle as it was at the press, not from the cut one.
        // Moving by −150 gives −50 to 50, cut to a width of 50; going on to x = 160 is +10 from
        // the press and gives 110 with the full width of 100.
        QRectF expected;
    } drags[] = {
        {"bottom-right past the top-left flips", QRectF(100, 100, 100, 100), {200, 200}, {{50, 60}}, QRectF(50, 60, 50, 40)},
        {"top-left grows up and left", QRectF(100, 100, 100, 100), {100, 100}, {{80, 70}}, QRectF(80, 70, 120, 130)},
        {"moved past the edge is cut", QRectF(100, 100, 100, 100), {150, 150}, {{0, 150}}, QRectF(0, 100, 50, 100)},
        {"and regains its size in the same drag", QRectF(100, 100, 100, 100), {150, 150}, {{0, 150}, {160, 150}},
         QRectF(110, 100, 100, 100)},
        {"a resize below 4 × 4 stays held", QRectF(100, 100, 100, 100), {200, 200}, {{102, 102}}, QRectF(100, 100, 2, 2)},
        {"squeezed to no width it stays in place", QRectF(100, 100, 100, 100), {200, 200}, {{100, 150}},
         QRectF(100, 100, 0, 50)},
        {"moved wholly past the edge it stays against it", QRectF(100, 100, 100, 100), {150, 150}, {{-300, 150}},
         QRectF(0, 100, 0, 100)},
    };
    for (const auto& row : drags) {
        Model model = holding(row.held);
        model.press(row.from);
        for (const QPointF& step : row.path) model.drag(step);
        // The limit of 4 × 4 does not end a resize: even a selection without width stays held, and
        // the release reports nothing.
        EXPECT_EQ(model.release(row.path.back()).kind, Kind::none) << row.name;
        ASSERT_TRUE(model.held()) << row.name;
        EXPECT_EQ(*model.held(), row.expected) << row.name;
    }
}

// The bar is 250 × 38 and centred on the selection: 700 − 125 = 575. Below a selection ending at
// 379 it starts at 391. For one ending at 899 it would reach 949, past the view's 900, so it goes
// above, at 820 − 12 − 38 = 770. In the 250-wide view both margins cannot be kept, and the right
// one wins: 250 − 258 = −8.
TEST(RegionSelectionModelTest, TheBarSitsUnderAboveOrInsideTheSelectionAndKeepsItsMargins) {
    const struct {
        const char* name;
        QRectF view;
        QRectF held;
        QRectF bar;
    } table[] = {
        {"79 high: 12 below", kView, QRectF(500, 300, 400, 79), QRectF(575, 391, 250, 38)},
        {"79 high near the bottom: 12 above", kView, QRectF(500, 820, 400, 79), QRectF(575, 770, 250, 38)},
        {"80 high: inside, 14 above its bottom edge", kView, QRectF(500, 300, 400, 80), QRectF(575, 328, 250, 38)},
        {"8 from the left edge", kView, QRectF(0, 300, 40, 40), QRectF(8, 352, 250, 38)},
        {"8 from the right edge", kView, QRectF(1400, 300, 40, 40), QRectF(1182, 352, 250, 38)},
        {"a 250-wide view: at maxX − 258", QRectF(0, 0, 250, 900), QRectF(100, 300, 40, 40), QRectF(-8, 352, 250, 38)},
    };
    for (const auto& row : table) {
        // Nothing is drawn first: barRects works from the rectangle it is given, not from a held
        // one.
        const Model model(row.view, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")));
        const auto bars = model.barRects(row.held);
        EXPECT_EQ(bars.bar, row.bar) << row.name;
        // The offsets fill the bar exactly: 10 + 66 + 4 + 74 + 86 + 10 = 250 across and 7 + 24 + 7
        // = 38 down.
        EXPECT_EQ(bars.cancel, QRectF(row.bar.left() + 10, row.bar.top() + 7, 66, 24)) << row.name;
        EXPECT_EQ(bars.options, QRectF(row.bar.left() + 80, row.bar.top() + 7, 74, 24)) << row.name;
        EXPECT_EQ(bars.start, QRectF(row.bar.left() + 154, row.bar.top() + 7, 86, 24)) << row.name;
    }
}

TEST(RegionSelectionModelTest, ReadoutsGiveThePixelSizeAndThePositionFromTheTop) {
    EXPECT_EQ(Model::sizeText(QRectF(10, 10, 100, 50), 2), QStringLiteral("200 \u00D7 100"));
    // Sizes are rounded to the nearest pixel, 50.5 up to 51, whereas the positions below drop
    // their fraction: 12.9 gives 12.
    EXPECT_EQ(Model::sizeText(QRectF(10, 10, 100.25, 50.5), 1), QStringLiteral("100 \u00D7 51"));
    EXPECT_EQ(Model::positionText({0, 900}), QStringLiteral("0, 900")) << "bottom-left of a 900-high display";
    EXPECT_EQ(Model::positionText({0, 0}), QStringLiteral("0, 0"));
    EXPECT_EQ(Model::positionText({12.9, 7.6}), QStringLiteral("12, 7"));

    const Model model(kView, RegionPicking::Confirmation::onRelease());
    // The measured size of the text. The boxes add 8 on each side and 4 above and below, hence 76
    // × 22.
    const QSizeF text(60, 14);
    EXPECT_EQ(model.sizeBox(QRectF(100, 100, 200, 100), text), QRectF(100, 206, 76, 22)) << "6 below";
    // Below, the box would end at 880 + 6 + 22 = 908, past 900, so it goes to 800 − 6 − 22 = 772.
    EXPECT_EQ(model.sizeBox(QRectF(100, 800, 200, 80), text), QRectF(100, 772, 76, 22)) << "else 6 above";
    EXPECT_EQ(model.positionBox({100, 100}, text), QRectF(114, 114, 76, 22));
    // At 14 right and below, the box would end at (1490, 926), so it is put 14 to the left and
    // above: 1400 − 14 − 76 = 1310 and 890 − 14 − 22 = 854.
    EXPECT_EQ(model.positionBox({1400, 890}, text), QRectF(1310, 854, 76, 22)) << "flipped to stay inside";
}

}  // namespace
