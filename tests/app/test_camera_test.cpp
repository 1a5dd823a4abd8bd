// The shell with a live test camera: the shutter's countdown cancelled from
// the menu, and the after-capture hook of the root view after a real photo.
#include "app/orlune_commands.h"
#include "app/root_view.h"
#include "camera/devices/test_camera.h"
#include "core/time_scale.h"
#include "library/widget_bridge.h"
#include "shell_models.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Runs the shell's capture and Photos menu commands against a live GStreamer test picture instead
// of a real camera. Before each test the fixture puts the source in the environment, builds the
// models, fills a bare menu bar with commands and waits for a first frame. A test then finds an
// action by its menu and title, triggers it, and reads the outcome from the models, the widget
// snapshot file or the list of revealed paths. An action that matches no title comes back as null.
QAction* menuItem(const QMenuBar& bar, const QString& menu, const QString& title) {
    for (QAction* top : bar.actions()) {
        if (top->text().remove(QLatin1Char('&')) != menu) continue;
        for (QAction* action : top->menu()->actions()) {
            if (action->text() == title) return action;
        }
    }
    return nullptr;
}

class TestCameraShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the models exist, so that it is in place whenever they look for a camera.
        qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
        models_ = std::make_unique<ShellModels>();
        models_->preferences.setHasOnboarded(true);
        models_->state.setFormat(PhotoFormat::png);
        commands_ = std::make_unique<OrluneCommands>(
            models_->state, models_->coordinator, models_->capture, models_->gallery, models_->updates,
            models_->commands, models_->menuActions,
            OrluneCommands::Hooks{[](const QString&) { return QtFuture::makeReadyFuture(FileManagerReveal::Shown{}); },
                                  [this](const QString& file) {
                                      // Stands in for the file manager: the path is kept for the
                                      // test to compare, and the future is already finished.
                                      revealed_.append(file);
                                      return QtFuture::makeReadyFuture(FileManagerReveal::Shown{});
                                  }});
        commands_->populate(&bar_);

        // The callback shares ownership of the counter, and the counter is atomic, so counting
        // holds whichever thread delivers frames. Subscribing comes before start(), so the first
        // frame counts too.
        auto seen = std::make_shared<std::atomic<int>>(0);
        const FrameSubscription frames = models_->capture.frames().subscribe([seen](const CameraFrame&) { ++*seen; });
        models_->capture.start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return models_->capture.status().isRunning(); }, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(seen->load() > 0, 30000);
    }

    void TearDown() override {
        // A capture still under way uses the models, so it must end before they are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!models_->coordinator.isBusy(), 10000);
        view_.reset();
        commands_.reset();
        models_.reset();
        qunsetenv(TestCamera::kEnvironmentVariable);
    }

    QMenuBar bar_;
    QStringList revealed_;
    // Declared before the commands and the view that refer to it, so it outlives them even if the
    // wait in TearDown gives up early.
    std::unique_ptr<ShellModels> models_;
    std::unique_ptr<OrluneCommands> commands_;
    std::unique_ptr<RootView> view_;
};

TEST_F(TestCameraShellTest, CancelTimerEndsTheCountdown) {
    // Long enough that the countdown cannot run out between the two triggers.
    models_->state.setTimerSeconds(10);
    menuItem(bar_, QStringLiteral("Capture"), QStringLiteral("Capture"))->trigger();
    ASSERT_TRUE(models_->state.countdown().has_value());
    menuItem(bar_, QStringLiteral("Capture"), QStringLiteral("Cancel Timer"))->trigger();
    EXPECT_FALSE(models_->state.countdown().has_value());
}

TEST_F(TestCameraShellTest, AStoredPhotoRefreshesTheGalleryAndTheSnapshotAndCanBeShown) {
    view_ = std::make_unique<RootView>(models_->rootViewModels(), RootView::Tab::gallery);
    view_->show();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(WidgetBridge::snapshotPath()), 30000);
    // Showing the view already wrote a snapshot; with that one removed, the file can only reappear
    // through a later write.
    QFile::remove(WidgetBridge::snapshotPath());

    menuItem(bar_, QStringLiteral("Capture"), QStringLiteral("Capture"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(models_->coordinator.lastAsset().has_value(), 10000);
    const QString file = models_->coordinator.lastAsset()->url;
    QTRY_VERIFY_WITH_TIMEOUT(!models_->gallery.items().isEmpty() && models_->gallery.items().first().url == file,
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(WidgetBridge::snapshotPath()), 30000);

    menuItem(bar_, QStringLiteral("Photos"), QStringLiteral("Show Last Capture in Folder"))->trigger();
    EXPECT_EQ(revealed_, QStringList{file});
}

}  // namespace
