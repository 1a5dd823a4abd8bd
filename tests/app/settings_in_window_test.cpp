// The settings and the introduction inside the window: the tab opens on Look
// again, the introduction's scrim holds every click, it can be taken again
// from the Help menu, and the About tab brings it back over the settings.
#include "app/root_view.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "onboarding/onboarding.h"
#include "settings/general_section.h"
#include "settings/settings_row.h"
#include "settings/settings_screen.h"
#include "settings/settings_tab.h"
#include "settings/settings_tab_bar.h"
#include "shell_models.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SettingsInWindowTest, ReturningToTheTabOpensLookAgain) {
    ScopedTimeScale instant{0};
    ShellModels models;
    // Without this the introduction would lie over the settings.
    models.preferences.setHasOnboarded(true);
    RootView view(models.rootViewModels(), RootView::Tab::settings);
    view.resize(1000, 760);
    view.show();
    auto* screen = qobject_cast<SettingsScreen*>(view.tabScreen());
    ASSERT_NE(screen, nullptr);
    // Moves away from Look first; otherwise the last comparison would hold even if the tab were
    // remembered.
    screen->setTab(SettingsTab::about);
    view.setTab(RootView::Tab::camera);
    view.setTab(RootView::Tab::settings);
    // Asked for again, because leaving the tab may have replaced the screen; the pointer from
    // before the switch must not be used here.
    screen = qobject_cast<SettingsScreen*>(view.tabScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->tab(), SettingsTab::look);
    // Retried while events run, since the capsule and the buttons reach their places through
    // layout and animation, after the tab itself has changed.
    QTRY_COMPARE(screen->tabBar()->capsuleRect(), QRectF(screen->tabBar()->button(SettingsTab::look)->geometry()));
}

// The introduction comes back over the settings.
TEST(AboutInWindowTest, ShowingTheIntroductionAgainLeavesTheTabAndPostsNothing) {
    ScopedTimeScale instant{0};
    ShellModels models;
    models.preferences.setHasOnboarded(true);
    // A non-empty answer, so that its being cleared below can be seen.
    models.preferences.setHeardFrom(QStringLiteral("a friend"));
    RootView view(models.rootViewModels(), RootView::Tab::settings);
    view.resize(1020, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.onboarding(), nullptr);
    auto* screen = qobject_cast<SettingsScreen*>(view.tabScreen());
    ASSERT_NE(screen, nullptr);
    screen->setTab(SettingsTab::about);
    // Starts listening after the tab changes, so the count covers the click alone.
    QSignalSpy posted(&models.commands, &AppCommands::posted);

    auto* general = screen->column()->findChild<GeneralSection*>(QStringLiteral("generalSection"));
    QTest::mouseClick(general->row(QStringLiteral("Show the introduction again"))->rowButton(), Qt::LeftButton);
    // The click resets both the flag and the earlier answer, so the introduction starts as it
    // would for a new user.
    EXPECT_FALSE(models.preferences.hasOnboarded());
    EXPECT_EQ(models.preferences.heardFrom(), QString());
    EXPECT_NE(view.onboarding(), nullptr);
    // The introduction lies over the window's content and does not replace it: the settings stay
    // open on About underneath.
    EXPECT_EQ(view.tab(), RootView::Tab::settings);
    EXPECT_EQ(screen->tab(), SettingsTab::about);
    // The button works without the command bus. The Help menu's replay is the way that goes
    // through a posted command.
    EXPECT_EQ(posted.count(), 0);
}

// The scrim over the content and the Help menu's replay.
class OnboardingInWindowTest : public ::testing::Test {
protected:
    // Starts as a new user, so the introduction is up as soon as the view is shown. Exposure is
    // waited for because the tests look widgets up by position.
    void SetUp() override {
        models_.preferences.setHasOnboarded(false);
        view_ = std::make_unique<RootView>(models_.rootViewModels(), RootView::Tab::camera);
        view_->resize(1020, 800);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    }
    void TearDown() override { view_.reset(); }

    ScopedTimeScale instant_{0};
    ShellModels models_;
    std::unique_ptr<RootView> view_;
};

TEST_F(OnboardingInWindowTest, AButtonUnderTheScrimCannotBeClicked) {
    ASSERT_NE(view_->onboarding(), nullptr);
    QWidget* navigation = view_->navigation();
    ASSERT_NE(navigation, nullptr);
    for (QAbstractButton* button : navigation->findChildren<QAbstractButton*>()) {
        // childAt() passes over hidden widgets, so the position of a hidden button says nothing
        // about what covers it.
        if (!button->isVisible()) continue;
        const QPoint centre = button->mapTo(view_.get(), button->rect().center());
        // Finds the topmost widget at the button's centre, the one a real pointer would reach.
        // QTest::mouseClick() delivers to the widget it is given, so clicking the button directly
        // would get past the scrim.
        QWidget* hit = view_->childAt(centre);
        ASSERT_NE(hit, nullptr);
        // Either the scrim itself or something lying on it, such as a field of the current page;
        // both keep the click from the navigation.
        EXPECT_TRUE(hit == view_->onboarding() || view_->onboarding()->isAncestorOf(hit));
        // The centre is in the view's coordinates and has to be converted to those of the widget
        // that is hit.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(view_.get(), centre));
        EXPECT_EQ(view_->tab(), RootView::Tab::camera);
    }
}

TEST_F(OnboardingInWindowTest, TakingTheTourAgainOpensOnPageZeroWithAnEmptyName) {
    Onboarding* first = view_->onboarding();
    ASSERT_NE(first, nullptr);
    // Typed with spaces around it: the profile below receives the trimmed "Ann".
    QTest::keyClicks(first->nameField(), QStringLiteral("  Ann  "));
    first->advance();
    first->advance();
    // Skipping ends the introduction but keeps what was entered: the name still reaches the
    // current profile.
    QTest::mouseClick(first->skipButton(), Qt::LeftButton);
    EXPECT_EQ(models_.profiles.current()->name, QStringLiteral("Ann"));
    EXPECT_EQ(view_->onboarding(), nullptr);

    // Creates a new introduction. The one in first has already been taken down by the skip, so its
    // pointer is not used again.
    models_.commands.post(AppNotification::tamselReplayOnboarding);
    ASSERT_NE(view_->onboarding(), nullptr);
    EXPECT_EQ(view_->onboarding()->page(), 0);
    // Empty although the profile is now called Ann: the replay does not fill in the stored name.
    EXPECT_TRUE(view_->onboarding()->nameField()->text().isEmpty());
}

}  // namespace
