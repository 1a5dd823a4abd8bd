// A window builds the screen of the tab it opens on and no other: each of the
// others is built the first time it is chosen, and works once shown.
#include "app/root_view.h"
#include "camera_ui/orlune_screen.h"
#include "core/time_scale.h"
#include "gallery_ui/gallery_screen.h"
#include "screen_ui/screen_screen.h"
#include "settings/settings_screen.h"
#include "shell_models.h"
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/private_session_bus.h"

#include <QMainWindow>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Tab = RootView::Tab;

QStringList screensBuilt(const QStringList& bootLines) {
    return bootLines.filter(QStringLiteral("RootView.body building"));
}

// How many screens of each tab the view holds now, whether shown or not.
struct ScreenCounts {
    qsizetype camera = 0;
    qsizetype gallery = 0;
    qsizetype screen = 0;
    qsizetype settings = 0;

    static ScreenCounts in(const QWidget& view) {
        return {view.findChildren<OrluneScreen*>().size(), view.findChildren<GalleryScreen*>().size(),
                view.findChildren<ScreenScreen*>().size(), view.findChildren<SettingsScreen*>().size()};
    }
    qsizetype total() const { return camera + gallery + screen + settings; }
    qsizetype of(Tab tab) const {
        switch (tab) {
        case Tab::camera: return camera;
        case Tab::gallery: return gallery;
        case Tab::screen: return screen;
        case Tab::settings: return settings;
        }
        return 0;
    }
};

}  // namespace

// The application itself: its boot trace names every tab screen it builds.
TEST(TabsOnDemand, TheLaunchedWindowBuildsOnlyTheTabItOpensOn) {
    const struct {
        const char* what;
        QJsonObject settings;
        const char* built;
    } rows[] = {
        {"the camera, by default", {{"hasOnboarded", true}}, "RootView.body building (tab: camera)"},
        {"the tab left last time",
         {{"hasOnboarded", true}, {"restoreLastTab", true}, {"lastTab", "screen"}},
         "RootView.body building (tab: screen)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir config;
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(writeLaunchSettings(config.path(), row.settings));
        QProcessEnvironment environment = LaunchedApp::testEnvironment(QStringLiteral("offscreen"), bus.address());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // A boot trace of each launch's own, so an earlier launch's lines are never read.
        environment.insert(QStringLiteral("XDG_STATE_HOME"), config.filePath(QStringLiteral("state")));
        LaunchedApp app(environment);
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForBootLine(QStringLiteral("window shown"), 20s)) << app.output().toStdString();
        EXPECT_EQ(screensBuilt(app.bootLines()).join(u'\n').toStdString(), row.built);
    }
}

// In the window, each other tab's screen is made when it is chosen, takes
// the tab's place and is shown there; the one it replaces goes.
TEST(TabsOnDemand, EachOtherTabIsBuiltWhenChosenAndShown) {
    const ScopedTimeScale instant(0);
    ShellModels models;
    models.preferences.setHasOnboarded(true);
    QMainWindow window;
    auto* view = new RootView(models.rootViewModels(), Tab::camera, &window);
    window.setCentralWidget(view);
    window.resize(1100, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const ScreenCounts atLaunch = ScreenCounts::in(*view);
    EXPECT_EQ(atLaunch.camera, 1);
    EXPECT_EQ(atLaunch.total(), 1) << "another tab's screen is built at launch";

    for (const Tab tab : {Tab::gallery, Tab::screen, Tab::settings, Tab::camera}) {
        SCOPED_TRACE(toRaw(tab).toStdString());
        view->setTab(tab);
        EXPECT_EQ(ScreenCounts::in(*view).of(tab), 1);
        QWidget* screen = view->tabScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(screen->geometry(), view->rect().marginsRemoved(RootView::screenInsets(tab, view->isSidePlacement())));
        // The screen it replaced goes once the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(ScreenCounts::in(*view).total(), 1, 30000);
        EXPECT_EQ(screen->grab().size(), screen->size());
    }
}
