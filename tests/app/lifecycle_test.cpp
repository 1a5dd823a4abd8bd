#include "app/app_delegate.h"
#include "app/orlune_app.h"
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/profile_store.h"
#include "menubar/menu_bar_holder.h"
#include "platform/activation_policy.h"

#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Policy = ActivationPolicy::Policy;

TEST(AppDelegateTest, QuitsAfterTheLastWindowOnlyWithoutAMenuBarItemOrWhenAsked) {
    struct Row {
        bool hasItem;
        const char* onClose;
        bool quits;
    };
    for (const Row& row : {Row{true, "menuBar", false}, Row{true, "quit", true}, Row{false, "menuBar", true},
                           Row{false, "quit", true}, Row{true, "Quit", false}}) {
        EXPECT_EQ(AppDelegate::shouldTerminate(row.hasItem, QString::fromLatin1(row.onClose)), row.quits)
            << row.hasItem << " " << row.onClose;
    }
}

TEST(AppDelegateTest, MenuBarOnlyWithoutAnItemEndsAsARegularApplication) {
    ActivationPolicy::instance().setPolicy(Policy::regular);
    AppPreferences preferences;
    preferences.setMenuBarOnly(true);
    ASSERT_EQ(MenuBarHolder::shared().controller(), nullptr);

    AppDelegate delegate;
    delegate.onLaunch = [&preferences] { MenuBarHolder::shared().applyDockVisibility(preferences.menuBarOnly()); };
    QSignalSpy changes(&ActivationPolicy::instance(), &ActivationPolicy::policyChanged);
    delegate.applicationDidFinishLaunching();

    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).value<Policy>(), Policy::accessory);
    EXPECT_EQ(changes.at(1).at(0).value<Policy>(), Policy::regular);
}

TEST(AppDelegateTest, AFirstLaunchKeepsTheRegularPolicyAndTheDefaults) {
    ActivationPolicy::instance().setPolicy(Policy::regular);
    QSignalSpy changes(&ActivationPolicy::instance(), &ActivationPolicy::policyChanged);
    AppDelegate delegate;
    bool launched = false;
    delegate.onLaunch = [&launched] { launched = true; };
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(launched);
    EXPECT_TRUE(changes.isEmpty());
    const AppPreferences preferences;
    EXPECT_EQ(preferences.onCloseName(), QStringLiteral("menuBar"));
    EXPECT_TRUE(preferences.menuBarEnabled());
}

TEST(OrluneWindowTest, OpensAtTheDefaultSizeWithinTheScreen) {
    const struct {
        QSize available;
        QSize opening;
    } table[] = {
        {{2560, 1440}, {1020, 1180}},
        {{1920, 1053}, {1020, 1053}},
        {{800, 600}, {800, 600}},
        {{}, {1020, 1180}},
    };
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
    EXPECT_EQ(&app_->screenshot(), &app_->screenshot());
    OrluneWindow* window = app_->showWindow();
    EXPECT_EQ(window->size(), OrluneWindow::openingSize(window->screen()->availableGeometry().size()));
    ASSERT_NE(app_->rootView(), nullptr);
    EXPECT_EQ(app_->rootView()->minimumSize(), RootView::kMinimumSize);
    EXPECT_NE(MenuBarHolder::shared().controller(), nullptr);
    app_.reset();
    EXPECT_EQ(MenuBarHolder::shared().controller(), nullptr);
}

TEST_F(OrluneAppTest, OpensOnTheGalleryAfterItWasChosenLastTime) {
    app_ = std::make_unique<OrluneApp>();
    app_->preferences().setRestoreLastTab(true);
    app_->showWindow();
    ASSERT_EQ(app_->rootView()->tab(), RootView::Tab::camera);
    app_->rootView()->setTab(RootView::Tab::gallery);
    app_.reset();

    app_ = std::make_unique<OrluneApp>();
    app_->showWindow();
    EXPECT_EQ(app_->rootView()->tab(), RootView::Tab::gallery);
}

TEST_F(OrluneAppTest, ReopeningAfterTheWindowClosedMakesAFreshWindow) {
    app_ = std::make_unique<OrluneApp>();
    QPointer<OrluneWindow> first = app_->showWindow();
    first->close();
    QTRY_VERIFY(first.isNull());
    app_->reopen();
    ASSERT_NE(app_->window(), nullptr);
    EXPECT_TRUE(app_->window()->isVisible());
}

TEST_F(OrluneAppTest, UrlsOnTheCommandLineBecomeCommands) {
    app_ = std::make_unique<OrluneApp>();
    app_->showWindow();
    QSignalSpy posted(&AppCommands::instance(), &AppCommands::posted);
    app_->handleLaunchArguments({QStringLiteral("orlune://unknown"), QStringLiteral("--verbose"),
                                 QStringLiteral("orlune://record-screen"), QStringLiteral("https://record-screen")},
                                true);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), QStringLiteral("orlune.toggleRecording"));
}

}  // namespace
