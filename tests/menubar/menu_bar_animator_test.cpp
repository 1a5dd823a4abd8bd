// The runner glyph's animation with a drawing that only names its frames.
#include "menubar/menu_bar_animator.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A frame drawn as a 1x1 picture whose colour encodes runner, frame, recording and facing.
QIcon fakeFrame(MenuBarIcon runner, int index, bool recording, bool facingLeft) {
    QPixmap pixmap(1, 1);
    // Red holds the runner and green the frame, in steps of 20, so neither may go above 12 within
    // a channel's 255. Blue adds 100 for recording and 50 for facing left: frame 3 in both states
    // gives green 60 and blue 150.
    pixmap.fill(QColor(int(runner) * 20, index * 20, (recording ? 100 : 0) + (facingLeft ? 50 : 0)));
    return QIcon(pixmap);
}

struct Shown {
    MenuBarIcon runner;
    int index;
    bool recording;
    bool facingLeft;
};

// Undoes fakeFrame's colours: blue 150 is at least 100, so recording, and its remainder of 50
// means facing left. A null icon becomes nullopt, which is how the tests see that no picture was
// shown.
std::optional<Shown> decode(const QIcon& icon) {
    if (icon.isNull()) return std::nullopt;
    const QColor c = icon.pixmap(1, 1).toImage().pixelColor(0, 0);
    return Shown{MenuBarIcon(c.red() / 20), c.green() / 20, c.blue() >= 100, c.blue() % 100 >= 50};
}

// Counts each request for a drawing, also those answered with a null icon, and keeps each icon
// applied in order. The animator is declared last because its two callbacks use the members above
// it.
struct AnimatorRig {
    int draws = 0;
    bool drawNothing = false;
    QList<std::optional<Shown>> applied;
    MenuBarAnimator animator{
        [this](MenuBarIcon runner, int index, bool recording, bool facingLeft) {
            ++draws;
            return drawNothing ? QIcon() : fakeFrame(runner, index, recording, facingLeft);
        },
        [this](const QIcon& icon) { applied.append(decode(icon)); }};

    // Use it only after a real frame was applied: an empty list or a last entry without a picture
    // has no index to read.
    int lastIndex() const { return applied.last()->index; }
};

const QString kSystem = QStringLiteral("system");

TEST(MenuBarAnimator, AStillGlyphShowsFrameZeroWithoutATimer) {
    AnimatorRig rig;
    // After the runner the flags are recording, animated and facing left, followed by the tint.
    rig.animator.show(MenuBarIcon::beagle, false, false, false, kSystem);
    EXPECT_FALSE(rig.animator.isAnimating());
    ASSERT_EQ(rig.applied.size(), 1);
    EXPECT_EQ(rig.applied[0]->runner, MenuBarIcon::beagle);
    EXPECT_EQ(rig.lastIndex(), 0);
    // The whole list is drawn once, even for a still glyph.
    EXPECT_EQ(rig.draws, frameCount(MenuBarIcon::beagle));
    rig.animator.show(MenuBarIcon::beagle, false, false, false, kSystem);
    // Asking for the same look again takes the frames already drawn, so the count does not grow.
    EXPECT_EQ(rig.draws, frameCount(MenuBarIcon::beagle));
}

TEST(MenuBarAnimator, TheSameLookAgainKeepsTheTimerAndTheFrame) {
    AnimatorRig rig;
    rig.animator.show(MenuBarIcon::cat, false, true, false, kSystem);
    EXPECT_TRUE(rig.animator.isAnimating());
    // The tests call tick themselves instead of waiting for the timer, so the frame is known
    // exactly: two ticks lead from 0 to 2.
    rig.animator.tick();
    rig.animator.tick();
    EXPECT_EQ(rig.lastIndex(), 2);
    const int shown = int(rig.applied.size());
    rig.animator.show(MenuBarIcon::cat, false, true, false, kSystem);
    EXPECT_EQ(rig.applied.size(), shown);  // nothing shown again
    EXPECT_EQ(rig.animator.index(), 2);
    EXPECT_TRUE(rig.animator.isAnimating());
    // The frames wrap around.
    for (int i = 0; i < 3; ++i) rig.animator.tick();
    // From frame 2 three more ticks reach 5, which is back at 0 because the cat has five frames.
    EXPECT_EQ(rig.lastIndex(), 0);
}

TEST(MenuBarAnimator, ANewRunnerStartsAtZeroARecordingGoesOn) {
    AnimatorRig rig;
    rig.animator.show(MenuBarIcon::horse, false, true, false, kSystem);
    rig.animator.tick();
    rig.animator.tick();
    rig.animator.tick();
    // Starting a recording keeps the pose, in the recording look.
    rig.animator.show(MenuBarIcon::horse, true, true, false, kSystem);
    // Three ticks had led to frame 3. The recording look has pictures of its own, but the index
    // carries over because the runner is the same.
    EXPECT_EQ(rig.lastIndex(), 3);
    EXPECT_TRUE(rig.applied.last()->recording);
    // So does a change of facing or tint.
    rig.animator.show(MenuBarIcon::horse, true, true, true, QStringLiteral("accent"));
    EXPECT_EQ(rig.lastIndex(), 3);
    EXPECT_TRUE(rig.applied.last()->facingLeft);
    // Another runner starts at its first frame.
    rig.animator.show(MenuBarIcon::frog, true, true, true, QStringLiteral("accent"));
    EXPECT_EQ(rig.lastIndex(), 0);
    EXPECT_EQ(rig.applied.last()->runner, MenuBarIcon::frog);
    EXPECT_TRUE(rig.animator.isAnimating());
}

TEST(MenuBarAnimator, StillAfterAnimatingStopsTheTimerKeepingTheIndex) {
    AnimatorRig rig;
    rig.animator.show(MenuBarIcon::film, false, true, false, kSystem);
    rig.animator.tick();
    // The timer was at frame 1. A still glyph shows frame 0 whatever the index, which is why the
    // shown frame and index() differ below.
    rig.animator.show(MenuBarIcon::film, false, false, false, QStringLiteral("custom:FFD629"));
    EXPECT_FALSE(rig.animator.isAnimating());
    EXPECT_EQ(rig.lastIndex(), 0);
    EXPECT_EQ(rig.animator.index(), 1);
}

TEST(MenuBarAnimator, NoFramesShowNoPictureAndStopTheTimer) {
    AnimatorRig rig;
    rig.animator.show(MenuBarIcon::cat, false, true, false, kSystem);
    ASSERT_TRUE(rig.animator.isAnimating());
    // Switched only after the cat was drawn, so there is an earlier look with frames to fall back
    // on when the next runner yields none.
    rig.drawNothing = true;
    rig.animator.show(MenuBarIcon::liftbro, false, true, false, kSystem);
    EXPECT_FALSE(rig.animator.isAnimating());
    EXPECT_FALSE(rig.applied.last().has_value());
    // The look stays the last one that had frames.
    ASSERT_TRUE(rig.animator.look());
    EXPECT_EQ(rig.animator.look()->runner, MenuBarIcon::cat);
    // Still, too: no picture.
    rig.animator.show(MenuBarIcon::liftbro, false, false, false, kSystem);
    EXPECT_FALSE(rig.applied.last().has_value());
}

TEST(MenuBarAnimator, ForgettingTheFramesDrawsThemAgain) {
    AnimatorRig rig;
    rig.animator.show(MenuBarIcon::frog, false, false, false, kSystem);
    const int first = rig.draws;
    rig.animator.forgetDrawn();
    rig.animator.show(MenuBarIcon::frog, false, false, false, kSystem);
    // Each pass draws the runner's whole list. Without forgetting, the second show would reuse the
    // frames and the count would stay at the first value.
    EXPECT_EQ(rig.draws, 2 * first);
}

}  // namespace
