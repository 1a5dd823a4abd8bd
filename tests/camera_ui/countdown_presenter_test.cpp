/*
 * Checks a countdown that shows its remaining seconds on a floating panel and closes the panel
 * shortly after zero. begin() sets the count, makes the panel and starts a ticker; cancel() or the
 * end of the count takes the panel away. Each test picks its own time scale: real seconds where no
 * tick may come, shortened ones where the count has to run.
 */
#include "camera_ui/notices/countdown_presenter.h"
#include "core/time_scale.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "ui/sheets/floating_panel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(CountdownPresenter, StartsIdle) {
    const CountdownPresenter presenter;
    EXPECT_EQ(presenter.remaining(), 0);
    EXPECT_EQ(presenter.window(), nullptr);
    EXPECT_EQ(presenter.ticker(), nullptr);
}

TEST(CountdownPresenter, ANonPositiveCountLeavesARunningCountdownAlone) {
    // At full length the first tick is a second away, so the count is still 4 when it is checked
    // below.
    ScopedTimeScale slow(1);
    CountdownPresenter presenter;
    presenter.begin(0);
    presenter.begin(-2);
    EXPECT_EQ(presenter.window(), nullptr) << "nothing shown";

    presenter.begin(4);
    const QPointer<FloatingPanel> panel = presenter.window();
    presenter.begin(0);
    presenter.begin(-2);
    EXPECT_EQ(presenter.window(), panel.data());
    EXPECT_EQ(presenter.remaining(), 4);
    EXPECT_TRUE(presenter.ticker() && presenter.ticker()->isActive());
    presenter.cancel();
    EXPECT_EQ(presenter.window(), nullptr);
    EXPECT_EQ(presenter.remaining(), 4) << "cancelling keeps the count";
}

TEST(CountdownPresenter, CountsDownToZeroThenCloses) {
    ScopedTimeScale quick(0.01);  // a second is 10 ms
    CountdownPresenter presenter;
    QList<int> shown;
    QList<bool> withPanel;
    // Connected before begin(), since the starting count of 3 is announced from inside that call.
    // Each entry also records whether the panel was up at that moment.
    QObject::connect(&presenter, &CountdownPresenter::remainingChanged, [&](int remaining) {
        shown << remaining;
        withPanel << (presenter.window() != nullptr && presenter.window()->isVisible());
    });
    presenter.begin(3);
    ASSERT_NE(presenter.window(), nullptr);
    EXPECT_EQ(presenter.window()->size(), QSize(CountdownPresenter::kSide, CountdownPresenter::kSide));
    ASSERT_TRUE(spinUntil([&] { return presenter.window() == nullptr; }, 30s));
    EXPECT_EQ(shown, QList<int>({3, 2, 1, 0}));
    // The count is set before the panel is made; every tick, 0 included, shows on it.
    EXPECT_EQ(withPanel.mid(1), QList<bool>({true, true, true})) << "0 shows before the panel goes";
    EXPECT_EQ(presenter.remaining(), 0);
    EXPECT_EQ(presenter.ticker(), nullptr);
}

TEST(CountdownPresenter, ANewCountdownReplacesTheShownOneAtOnce) {
    ScopedTimeScale quick(0.05);
    CountdownPresenter presenter;
    presenter.begin(4);
    // Waits for two ticks, 4 to 3 to 2, so that the replacement comes in the middle of a running
    // count.
    ASSERT_TRUE(spinUntil([&] { return presenter.remaining() == 2; }, 30s));
    const QPointer<FloatingPanel> old = presenter.window();
    presenter.begin(5);
    EXPECT_EQ(presenter.remaining(), 5);
    // No event loop runs between begin() and this check, so the old panel has to be deleted
    // directly and not by deleteLater.
    EXPECT_TRUE(old.isNull()) << "the old panel is gone at once";
    ASSERT_NE(presenter.window(), nullptr);
    EXPECT_TRUE(presenter.window()->isVisible());
}

TEST(CountdownPresenter, ACountdownBegunWhileTheLastOneClosesSurvivesThatClose) {
    ScopedTimeScale quick(0.1);  // ticks every 100 ms, the close comes 35 ms after 0
    CountdownPresenter presenter;
    presenter.begin(1);
    // Stops in the short gap between reaching 0 and closing, the only time when a pending close
    // could hit the new countdown.
    ASSERT_TRUE(spinUntil([&] { return presenter.remaining() == 0; }, 30s));
    ASSERT_NE(presenter.window(), nullptr) << "still showing 0";
    presenter.begin(2);
    waitProvingNothing(700ms);  // past the earlier countdown's close
    EXPECT_NE(presenter.window(), nullptr);
    // The wait must end after the old close but before the new countdown's first tick, as the
    // count is still expected to be 2.
    EXPECT_EQ(presenter.remaining(), 2);
    EXPECT_TRUE(presenter.ticker() && presenter.ticker()->isActive());
}

TEST(CountdownPresenter, PlacementOnTheScreenUnderThePointer) {
    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
    const QRect primary = screens[0];
    const struct {
        QPoint pointer;
        QPointF topLeft;
    } cases[] = {
        // Centred on the second screen, its centre 0.08 × 1440 = 115.2 above the screen's.
        {QPoint(2500, 300), QPointF(3200 - 84, 720 - 84 - 115.2)},
        {QPoint(10, 10), QPointF(960 - 84, 540 - 84 - 86.4)},
        {QPoint(-500, 5000), QPointF(960 - 84, 540 - 84 - 86.4)},  // on no screen: the primary
    };
    // For the second screen the centre is x = 1920 + 1280 = 3200 and y = 720. Taking off the
    // panel's half side of 84, and 115.2 more upwards, gives (3116, 520.8).
    for (const auto& row : cases) {
        const auto placed = CountdownPresenter::topLeft(screens, primary, row.pointer);
        ASSERT_TRUE(placed);
        EXPECT_NEAR(placed->x(), row.topLeft.x(), 1e-9);
        EXPECT_NEAR(placed->y(), row.topLeft.y(), 1e-9);
    }
    EXPECT_FALSE(CountdownPresenter::topLeft({}, QRect(), QPoint(0, 0))) << "no screen at all";
}

}  // namespace
