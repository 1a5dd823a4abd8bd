/*
 * Checks that FadeTransition shows and hides a widget through an opacity effect, and that it keeps
 * its hands off an effect someone else installs later. Both tests run at a time scale of zero, so
 * each setPresent call has finished its fade when it returns.
 */
#include "camera_ui/bands/fade_transition.h"

#include "core/time_scale.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const Timing kFade = Timing::easeInOut(0.2);

class FadeTransitionTest : public ::testing::Test {
protected:
    ScopedTimeScale instant_{0};
    QWidget window_;
    QWidget* widget_ = new QWidget(&window_);
};

TEST_F(FadeTransitionTest, FadesOutToHiddenAndBackInToOpaque) {
    // The window is shown first, as a child of a hidden window never counts as visible.
    window_.show();
    auto* fade = new FadeTransition(widget_, FadeTransition::Start::present);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
    ASSERT_NE(effect, nullptr);

    fade->setPresent(false, kFade);
    EXPECT_FALSE(widget_->isVisible());
    // A hidden widget must also let clicks through to what lies beneath.
    EXPECT_TRUE(widget_->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(effect->opacity(), 0.0);

    fade->setPresent(true, kFade);
    EXPECT_TRUE(widget_->isVisible());
    EXPECT_FALSE(widget_->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(effect->opacity(), 1.0);
    // At full opacity the effect is switched off, not just set to 1.
    EXPECT_FALSE(effect->isEnabled());
}

TEST_F(FadeTransitionTest, AnEffectSetLaterIsLeftAloneAndPresenceStillFollows) {
    window_.show();
    auto* fade = new FadeTransition(widget_, FadeTransition::Start::present);
    // The fade's own effect is deleted before the replacement is made, so the
    // replacement may well take its place in memory.
    widget_->setGraphicsEffect(nullptr);
    auto* replacement = new QGraphicsOpacityEffect(widget_);
    replacement->setOpacity(0.7);
    widget_->setGraphicsEffect(replacement);

    fade->setPresent(false, kFade);
    EXPECT_FALSE(widget_->isVisible());
    fade->setPresent(true, kFade);
    EXPECT_TRUE(widget_->isVisible());
    // Hiding and showing must still work, but the replacement keeps its place, its 0.7 and its
    // enabled state.
    EXPECT_EQ(widget_->graphicsEffect(), replacement);
    EXPECT_EQ(replacement->opacity(), 0.7);
    EXPECT_TRUE(replacement->isEnabled());
}

}  // namespace
