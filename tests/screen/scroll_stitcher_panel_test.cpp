// The stitch of frames that show our own panel over the page: rows matched
// beside it, its place filled from frames that saw the page uncovered, and a
// frame that would scroll a part only ever seen under the panel out of sight
// not kept.
#include "screen/scroll_stitcher.h"
#include "support/screen/noisy_page.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 420;
const QRect kPanel(100, 160, 100, 100);

QImage makePage() { return noisyPage(QSize(kWidth, 1600), 5, QImage::Format_RGBA8888_Premultiplied); }

// The page from row `top` with our panel over it, its face different each time.
QImage withPanel(const QImage& page, int top, int face) {
    QImage frame = page.copy(0, top, kWidth, kHeight);
    QPainter(&frame).fillRect(kPanel, QColor(240, 240 - face * 10, 240));
    return frame;
}

TEST(ScrollStitcherPanel, APartOnlySeenUnderThePanelIsNeverScrolledAwayAndEndsUncovered) {
    const QImage page = makePage();
    ScrollStitcher stitcher;
    ASSERT_TRUE(stitcher.add(page.copy(0, 0, kWidth, kHeight)).kept) << "the first frame, before the panel shows";
    stitcher.setPanel(kPanel);

    // 200 rows down: the page's rows 420-459 come in under the panel.
    const ScrollStitcher::Outcome first = stitcher.add(withPanel(page, 200, 1));
    ASSERT_TRUE(first.kept);
    EXPECT_EQ(first.cleanRows, kHeight);
    // 300 rows further would take them out of sight unseen.
    const ScrollStitcher::Outcome jump = stitcher.add(withPanel(page, 500, 2));
    EXPECT_FALSE(jump.kept);
    EXPECT_EQ(jump.verdict, ScrollStitcher::Verdict::lost);
    // Still under the panel 60 rows on; seen above it 60 rows after that.
    const ScrollStitcher::Outcome under = stitcher.add(withPanel(page, 260, 3));
    ASSERT_TRUE(under.kept);
    EXPECT_EQ(under.cleanRows, kHeight);
    const ScrollStitcher::Outcome above = stitcher.add(withPanel(page, 320, 4));
    ASSERT_TRUE(above.kept);
    ASSERT_TRUE(above.stitched.has_value());
    // Every place the panel stood was seen uncovered by another frame: the
    // stitch is the page alone, the last panel's place filled from below it.
    EXPECT_EQ(above.cleanRows, kHeight + 320);
    EXPECT_TRUE(*above.stitched == page.copy(0, 0, kWidth, kHeight + 320)) << "the stitch is not the page alone";
}

TEST(ScrollStitcherPanel, AFrameThatDidNotMoveOrJumpedIsToldApart) {
    const QImage page = makePage();
    ScrollStitcher stitcher;
    stitcher.add(page.copy(0, 0, kWidth, kHeight));
    stitcher.setPanel(kPanel);
    const struct {
        const char* what;
        int top;
        ScrollStitcher::Verdict verdict;
    } cases[] = {
        {"the same place, the panel's face changed", 0, ScrollStitcher::Verdict::still},
        {"ten rows on", 10, ScrollStitcher::Verdict::tooLittle},
        {"past the whole frame", kHeight + 40, ScrollStitcher::Verdict::lost},
        {"a third of the frame on", kHeight / 3, ScrollStitcher::Verdict::kept},
    };
    int face = 0;
    for (const auto& each : cases) {
        EXPECT_EQ(stitcher.add(withPanel(page, each.top, ++face)).verdict, each.verdict) << each.what;
    }
}

}  // namespace
