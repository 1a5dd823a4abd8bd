/*
 * Checks how the application starts, stays alive without windows and ends, from single rules up to
 * a whole OrluneApp. The delegate tests join real preferences, an activation policy and a menu-bar
 * holder without a controller, and record the policy's changes with a signal spy. The OrluneApp
 * tests build the complete application object, drive it through its window, its reopening and its
 * launch arguments, and destroy it by resetting the pointer. Building a second one after that
 * shows what was stored between launches.
 */
#include "app/app_delegate.h"
#include "app/orlune_app.h"
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/profile_store.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_holder.h"
#include "platform/desktop/activation_policy.h"

#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Policy = ActivationPolicy::Policy;

// The services a delegate answers from, as the application makes them, with
// no menu-bar controller installed.
class AppDelegateTest : public ::testing::Test {
protected:
    // The order of these members matters: each is handed to ones declared below it, so the
    // delegate is made last and destroyed first.
    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    ActivationPolicy policy_;
    MenuBarHolder menuBar_{policy_, preferences_};
    AppDelegate delegate_{preferences_, policy_, menuBar_};
};

TEST(AppDelegateRuleTest, QuitsAfterTheLastWindowOnlyWithoutAMenuBarItemOrWhenAsked) {
    struct Row {
        bool hasItem;
        OnClose onClose;
        bool quits;
    };
    // All four combinations are listed. Only an existing item together with OnClose::menuBar keeps
    // the application running; without an item there would be nothing left to bring it back from.
    for (const Row& row : {Row{true, OnClose::menuBar, false}, Row{true, OnClose::quit, true},
                           Row{false, OnClose::menuBar, true}, Row{false, OnClose::quit, true}}) {
        EXPECT_EQ(AppDelegate::shouldTerminate(row.hasItem, row.onClose), row.quits)
            << row.hasItem << " " << static_cast<int>(row.onClose);
    }
}

TEST_F(AppDelegateTest, MenuBarOnlyWithoutAnItemEndsAsARegularApplication) {
    preferences_.setMenuBarOnly(true);
    ASSERT_EQ(menuBar_.controller(), nullptr);

    // Connected before the launch is reported, because the signal comes from within
    // applicationDidFinishLaunching(). The handler makes the application an accessory, and the
    // delegate must then put it back, since no menu-bar item exists to reach it by.
    QObject::connect(&delegate_, &AppDelegate::launched,
                     [this] { menuBar_.applyDockVisibility(preferences_.menuBarOnly()); });
    QSignalSpy changes(&policy_, &ActivationPolicy::policyChanged);
    delegate_.applicationDidFinishLaunching();

    // Exactly two changes, in this order: the wish for menu-bar only is applied first and taken
    // back afterwards.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).value<Policy>(), Policy::accessory);
    EXPECT_EQ(changes.at(1).at(0).value<Policy>(), Policy::regular);
}

TEST_F(AppDelegateTest, AFirstLaunchKeepsTheRegularPolicyAndTheDefaults) {
    ASSERT_EQ(policy_.policy(), Policy::regular);
    QSignalSpy changes(&policy_, &ActivationPolicy::policyChanged);
    bool launched = false;
    QObject::connect(&delegate_, &AppDelegate::launched, [&launched] { launched = true; });
    delegate_.applicationDidFinishLaunching();
    EXPECT_TRUE(launched);
    // The policy was regular to begin with, so the launch must not announce a change at all.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(preferences_.onClose(), OnClose::menuBar);
    EXPECT_TRUE(preferences_.menuBarEnabled());
    // This is the row {false, OnClose::menuBar, true} of the rule above, reached through the real
    // preferences and holder.
    EXPECT_TRUE(delegate_.applicationShouldTerminateAfterLastWindowClosed()) << "no menu-bar item to stay in";
}

TEST(OrluneWindowTest, OpensAtTheDefaultSizeWithinTheScreen) {
    const struct {
        QSize available;
        QSize opening;
    } table[] = {
        {{2560, 1440}, {1020, 1180}},
        {{1920, 1053}, {910, 1053}},
        {{800, 600}, {518, 600}},
        {{}, {1020, 1180}},
    };
    // A screen too low for 1180 shrinks both sides in proportion, with the width rounded down:
    // 1053 × 1020 / 1180 is 910.2, giving 910, and 600 × 1020 / 1180 is 518.6, giving 518. A
    // screen of unknown size gets the full default.
    for (const auto& row : table) EXPECT_EQ(OrluneWindow::openingSize(row.available), row.opening);
}

class OrluneAppTest : public ::testing::Test {
protected:
    void TearDown() override { app_.reset(); }
    std::unique_ptr<OrluneApp> app_;
};

TEST_F(OrluneAppTest, MakesItsModelsAndAWindowOfTheRightSize) {
    app_ = std::make_unique<OrluneApp>();
    EXPECT_TRUE(QFile::exists(app_->profiles().filePath()));
    // Two calls must hand out the same object, not a new one each time.
    EXPECT_EQ(&app_->screenshot(), &app_->screenshot());
    OrluneWindow* window = app_->showWindow();
    // The frame geometry is used so that the title bar and borders, where there are some, have to
    // fit on the screen too.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
        << "window " << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    ASSERT_NE(app_->rootView(), nullptr);
    EXPECT_EQ(app_->rootView()->minimumSize(), RootView::kMinimumSize);
    // A QPointer becomes null when its object is destroyed, which is how the last line sees that
    // the controller went with the application.
    const QPointer<MenuBarController> controller = app_->menuBarHolder().controller();
    EXPECT_NE(controller, nullptr);
    app_.reset();
    EXPECT_TRUE(controller.isNull());
}

TEST_F(OrluneAppTest, OpensOnTheGalleryAfterItWasChosenLastTime) {
    app_ = std::make_unique<OrluneApp>();
    app_->preferences().setRestoreLastTab(true);
    app_->showWindow();
    // Nothing has been stored yet, so the first window opens on the camera even with restoring
    // switched on.
    ASSERT_EQ(app_->rootView()->tab(), RootView::Tab::camera);
    app_->rootView()->setTab(RootView::Tab::gallery);
    app_.reset();

    // The second application is given no settings, so both the restore switch and the gallery tab
    // must come from what the first one stored.
    app_ = std::make_unique<OrluneApp>();
    app_->showWindow();
    EXPECT_EQ(app_->rootView()->tab(), RootView::Tab::gallery);
}

TEST_F(OrluneAppTest, ReopeningAfterTheWindowClosedMakesAFreshWindow) {
    app_ = std::make_unique<OrluneApp>();
    QPointer<OrluneWindow> first = app_->showWindow();
    first->close();
    // The closed window is deleted from the event loop, so its end is awaited before reopen();
    // otherwise the old window might still be there to show.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 30000);
    app_->reopen();
    ASSERT_NE(app_->window(), nullptr);
    EXPECT_TRUE(app_->window()->isVisible());
}

TEST_F(OrluneAppTest, UrlsOnTheCommandLineBecomeCommands) {
    app_ = std::make_unique<OrluneApp>();
    app_->showWindow();
    QSignalSpy posted(&app_->commands(), &AppCommands::posted);
    app_->handleLaunchArguments({QStringLiteral("orlune://unknown"), QStringLiteral("--verbose"),
                                 QStringLiteral("orlune://record-screen"), QStringLiteral("https://record-screen")},
                                true);
    // Of the four arguments only one is a command: the first names no known action, the second is
    // an option, and the last has the right host but the wrong scheme.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), QStringLiteral("orlune.toggleRecording"));
}

}  // namespace
