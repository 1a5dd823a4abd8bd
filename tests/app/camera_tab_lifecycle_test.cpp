// The camera runs only while the camera tab is shown, whichever way the tab
// goes away; and Escape has one owner in the window, so the self-timer can be
// cancelled from the keyboard on the camera tab.
#include "app/orlune_commands.h"
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "camera/devices/test_camera.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/boot_trace.h"
#include "shell_models.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using Tab = RootView::Tab;

// The camera's frame thread ("orlune.camera.frames", as the kernel shortens it) is alive.
bool framesThreadRuns() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("orlune.camera.f")) return true;
    }
    return false;
}

class CameraTabLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
        Boot::begin();
        models_ = std::make_unique<ShellModels>();
        models_->preferences.setHasOnboarded(true);
        frames_ = models_->capture.frames().subscribe([seen = seen_](const CameraFrame&) { ++*seen; });
    }

    void TearDown() override {
        window_.reset();
        view_.reset();
        frames_ = {};
        models_.reset();
        qunsetenv(TestCamera::kEnvironmentVariable);
    }

    // Frames flow to the capture core's subscribers.
    bool framesFlow() {
        const int before = seen_->load();
        return QTest::qWaitFor([&] { return seen_->load() > before; }, 10000);
    }

    bool cameraRuns() {
        return QTest::qWaitFor([this] { return models_->capture.status().isRunning(); }, 10000) && framesFlow();
    }

    // The core is idle and the pipeline let go of its frame thread.
    bool cameraStopped() {
        return models_->capture.status() == CaptureStatus::idle() && QTest::qWaitFor([] { return !framesThreadRuns(); }, 10000);
    }

    // A window as the application makes it: the main menu filled, the root view inside.
    void makeWindow(Tab tab) {
        window_ = std::make_unique<OrluneWindow>();
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* view = new RootView(models_->rootViewModels(), tab, window_.get());
        window_->setCentralWidget(view);
        commands_ = new OrluneCommands(models_->state, models_->coordinator, models_->capture, models_->gallery,
                                       models_->updates, models_->commands, models_->menuActions,
                                       {[](const QString&) { return QtFuture::makeReadyFuture(FileManagerReveal::Shown{}); }, [](const QString&) { return QtFuture::makeReadyFuture(FileManagerReveal::Shown{}); }}, window_.get());
        commands_->populate(window_->menuBar());
        window_->resize(1020, 900);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    RootView* windowView() const { return qobject_cast<RootView*>(window_->centralWidget()); }

    std::unique_ptr<ShellModels> models_;
    std::shared_ptr<std::atomic<int>> seen_ = std::make_shared<std::atomic<int>>(0);
    FrameSubscription frames_;
    std::unique_ptr<RootView> view_;
    std::unique_ptr<OrluneWindow> window_;
    OrluneCommands* commands_ = nullptr;
};

TEST_F(CameraTabLifecycle, LeavingTheCameraTabStopsTheCameraAndComingBackStartsIt) {
    view_ = std::make_unique<RootView>(models_->rootViewModels(), Tab::camera);
    view_->resize(1020, 800);
    view_->show();
    ASSERT_TRUE(cameraRuns());

    for (const Tab away : {Tab::gallery, Tab::screen, Tab::settings}) {
        view_->setTab(away);
        EXPECT_TRUE(cameraStopped()) << "on the " << toRaw(away).toStdString() << " tab";
        view_->setTab(Tab::camera);
        EXPECT_TRUE(cameraRuns()) << "back from the " << toRaw(away).toStdString() << " tab";
    }
    QFile log(Boot::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString trace = QString::fromUtf8(log.readAll());
    EXPECT_EQ(trace.count(QStringLiteral("OrluneScreen: stopping capture")), 3);
    EXPECT_EQ(trace.count(QStringLiteral("OrluneScreen: starting capture")), 4);
}

// The other ways the camera screen stops being shown: its window closes, or it
// is destroyed while shown.
TEST_F(CameraTabLifecycle, TheCameraStopsWhenTheScreenGoesAnyOtherWay) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"window closed", [this] { window_->close(); }},
        {"root view destroyed", [this] { delete windowView(); }},
    };
    for (const auto& [way, leave] : ways) {
        makeWindow(Tab::camera);
        ASSERT_TRUE(cameraRuns()) << way;
        leave();
        EXPECT_TRUE(cameraStopped()) << way;
        window_.reset();
    }
}

// With the main menu filled, a running countdown is cancelled by Escape on the
// camera tab, even with the control cluster open; with no countdown, Escape
// closes the cluster.
TEST_F(CameraTabLifecycle, EscapeCancelsTheCountdownElseClosesTheCluster) {
    makeWindow(Tab::camera);
    ASSERT_TRUE(cameraRuns());
    models_->state.setTimerSeconds(10);
    models_->state.setClusterExpanded(true);

    models_->coordinator.trigger();
    ASSERT_TRUE(models_->state.countdown().has_value());
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(models_->state.countdown().has_value()) << "Escape cancels the countdown";
    EXPECT_TRUE(models_->state.clusterExpanded()) << "and leaves the cluster open";

    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(models_->state.clusterExpanded()) << "Escape then closes the cluster";

    // The menu item is never disabled and keeps showing its key.
    const auto* screen = qobject_cast<OrluneScreen*>(windowView()->tabScreen());
    ASSERT_NE(screen, nullptr);
    for (QAction* top : window_->menuBar()->actions()) {
        for (QAction* item : top->menu() ? top->menu()->actions() : QList<QAction*>{}) {
            if (item->text() != QStringLiteral("Cancel Timer")) continue;
            EXPECT_TRUE(item->isEnabled());
            EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_Escape));
        }
    }
}

}  // namespace
