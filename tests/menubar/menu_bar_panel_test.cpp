// The tray panel's rows and blocks over the real models.
#include "fake_status_item.h"
#include "menubar/menu_bar_actions.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_panel.h"
#include "menubar/menu_row.h"
#include "menubar_models.h"

#include <gtest/gtest.h>

namespace {

// Opens the tray panel through a real controller with a fake item and checks what its rows and
// texts show. PanelRig toggles the panel in its constructor, so each test starts with it open. The
// tests then change a model, emit its signal or click a row, and expect the open panel to follow
// without being reopened. The models are declared before the controller and so outlive it and its
// panel.
struct PanelRig {
    MenubarModels m;
    int activations = 0;
    std::unique_ptr<MenuBarController> controller;

    PanelRig() {
        MenuBarController::Hooks hooks;
        hooks.makeItem = [] { return std::unique_ptr<StatusItem>(std::make_unique<FakeStatusItem>()); };
        hooks.activate = [this] { ++activations; };
        controller = std::make_unique<MenuBarController>(m.models(), std::move(hooks));
        controller->togglePanel();
    }

    // Valid only while the panel is open, since panelView() is dereferenced without a check.
    MenuBarPanel& panel() const { return *controller->panelView(); }
};

TEST(MenuBarPanel, AnEmptyGalleryShowsNoLastCapture) {
    PanelRig rig;
    EXPECT_EQ(rig.panel().countText(), QStringLiteral("0"));
    EXPECT_EQ(rig.panel().lastShotText(), QStringLiteral("—"));
    // isVisibleTo asks whether the row would show along with the panel, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_FALSE(rig.panel().lastCaptureRow()->isVisibleTo(&rig.panel()));
    EXPECT_FALSE(rig.panel().updateRowShown());
    EXPECT_EQ(rig.panel().statusText(), QStringLiteral("No camera"));
    EXPECT_TRUE(rig.panel().clockText().isEmpty());
    EXPECT_FALSE(rig.panel().pulsing());
}

TEST(MenuBarPanel, TheRowsSayWhatTheyDo) {
    PanelRig rig;
    const struct {
        const char* symbol;
        const char* title;
        const char* help;
    } rows[] = {
        {"camera.fill", "Take a photo", "Take a photo now, starting the camera if it is off"},
        {"timer", "Photo in 5s", "Count down 5s, then take a photo"},
        {"record.circle", "Record this screen", "Record the screen your pointer is on"},
        {"viewfinder", "Capture a region", "Drag out a rectangle to capture"},
        {"rectangle.dashed", "Capture the screen", "Capture the whole display"},
        {"gearshape.fill", "Settings…", "Open Orlune on its Settings tab"},
        {"power", "Quit Orlune", "Quit, removing the tray icon"},
    };
    for (const auto& each : rows) {
        // Rows are found by their symbol, which leaves title and tooltip free to be checked as
        // results.
        const MenuRow* row = rig.panel().row(QString::fromUtf8(each.symbol));
        ASSERT_TRUE(row) << each.symbol;
        EXPECT_EQ(row->title(), QString::fromUtf8(each.title));
        EXPECT_EQ(row->toolTip(), QString::fromUtf8(each.help));
    }
}

TEST(MenuBarPanel, TheTimedRowFollowsTheSelfTimer) {
    PanelRig rig;
    rig.m.state.setTimerSeconds(10);
    // The pointer is kept across both timer changes: the same row is retitled in place, not
    // replaced.
    const MenuRow* timed = rig.panel().row(QStringLiteral("timer"));
    EXPECT_EQ(timed->title(), QStringLiteral("Photo in 10s"));
    EXPECT_EQ(timed->toolTip(), QStringLiteral("Count down 10s, then take a photo"));
    // Zero means no self-timer, and the row falls back to five seconds.
    rig.m.state.setTimerSeconds(0);
    EXPECT_EQ(timed->title(), QStringLiteral("Photo in 5s"));
}

TEST(MenuBarPanel, TheCountdownComesFirstInTheStatusLine) {
    PanelRig rig;
    // The countdown's hook reads this field, so it is set before the signal makes the panel look.
    rig.m.countdownRemaining = 3;
    Q_EMIT rig.m.countdown.remainingChanged(3);
    EXPECT_EQ(rig.panel().statusText(), QStringLiteral("Counting down…"));
}

TEST(MenuBarPanel, SettingsStoresTheTabAndPostsOnce) {
    PanelRig rig;
    int posts = 0;
    rig.m.commands.observe(AppNotification::tamselOpenSettings, &rig.panel(), [&] { ++posts; });
    rig.panel().row(QStringLiteral("gearshape.fill"))->click();
    // One click has three effects to check: the app is activated, the tab is stored and the
    // command is posted exactly once.
    EXPECT_EQ(rig.activations, 1);
    EXPECT_EQ(rig.m.preferences.lastTab(), NavTab::settings);
    EXPECT_EQ(posts, 1);
}

TEST(MenuBarPanel, TheModeStripSetsTheCameraMode) {
    PanelRig rig;
    rig.controller->actions().selectMode(CaptureMode::video);
    EXPECT_EQ(rig.m.state.mode(), CaptureMode::video);
}

}  // namespace
