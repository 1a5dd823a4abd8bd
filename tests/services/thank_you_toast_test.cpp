// The thank-you toast's countdown: when it runs, when it ends, and that it
// asks to go exactly once.
#include "services/problem_reports/thank_you_toast.h"
#include "support/spin_until.h"

#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Moves the countdown by calling advance() directly where exact tick counts matter, and leaves it
// to the toast's own ticking where showing and hiding matter. A signal spy counts how often the
// toast asks to go, whether by running out or by its close button.
TEST(ThankYouToastTest, TheRingFillsOverFourSecondsAndAsksToGoOnce) {
    ThankYouToast toast(4.0);
    QSignalSpy dismissed(&toast, &ThankYouToast::dismissed);
    // The ring is still open after 133 ticks and full at the 134th, which puts one tick at about
    // 0.03 seconds.
    for (int tick = 1; tick <= 133; ++tick) toast.advance();
    EXPECT_EQ(dismissed.size(), 0);
    EXPECT_LT(toast.progress(), 1.0);
    toast.advance();
    EXPECT_EQ(dismissed.size(), 1);
    // About 134 × 0.03 = 4.02 seconds have been counted, yet progress stops at exactly 1.
    EXPECT_DOUBLE_EQ(toast.progress(), 1.0);
    for (int tick = 0; tick < 10; ++tick) toast.advance();
    toast.dismiss();
    EXPECT_EQ(dismissed.size(), 1);
}

TEST(ThankYouToastTest, ClosingStopsTheRingWhereItIs) {
    ThankYouToast toast(4.0);
    toast.show();
    QSignalSpy dismissed(&toast, &ThankYouToast::dismissed);
    // No event loop runs after show(), so only these 50 ticks count and progress is about 0.375.
    for (int tick = 0; tick < 50; ++tick) toast.advance();
    const double reached = toast.progress();
    EXPECT_NEAR(reached, 50 * ThankYouToast::kTick / 4.0, 1e-9);
    toast.closeButton()->click();
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_FALSE(toast.isTicking());
    // Once closed, neither a further tick nor a second click may have any effect.
    toast.advance();
    toast.closeButton()->click();
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_DOUBLE_EQ(toast.progress(), reached);
}

TEST(ThankYouToastTest, ItCountsOnlyWhileShownAndHidingNeverDismisses) {
    // Short, because this test waits for the countdown in real time.
    ThankYouToast toast(0.3);
    QSignalSpy dismissed(&toast, &ThankYouToast::dismissed);
    EXPECT_FALSE(toast.isTicking());
    toast.show();
    EXPECT_TRUE(toast.isTicking());
    ASSERT_TRUE(spinUntil([&] { return toast.progress() > 0; }));
    toast.hide();
    EXPECT_FALSE(toast.isTicking());
    EXPECT_EQ(dismissed.size(), 0);
    toast.show();
    ASSERT_TRUE(spinUntil([&] { return dismissed.size() == 1; }));
    toast.hide();
    EXPECT_EQ(dismissed.size(), 1);
}

TEST(ThankYouToastTest, ItThanksWithoutClaimingTheReportArrived) {
    ThankYouToast toast(4.0);
    EXPECT_EQ(toast.text(), QStringLiteral("Thank you for helping make Orlune great!"));
    EXPECT_EQ(toast.closeButton()->toolTip(), QStringLiteral("Dismiss"));
}

}  // namespace
