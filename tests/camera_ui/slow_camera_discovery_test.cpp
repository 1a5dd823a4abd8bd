// Listing the cameras can take seconds (several cameras, a slow V4L2 node).
// The camera tab must start without the window standing still meanwhile:
// the listing is made on another thread, and while it has not answered the
// main loop turns and the window repaints. Shown by holding the listing, not
// by timing the main thread.
#include "camera/stream/capture_core.h"
#include "camera_tab_rig.h"
#include "camera_ui/orlune_screen.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(SlowCameraDiscovery, TheWindowKeepsRepaintingWhileTheCameraTabStarts) {
    // The window outlives the rig, which takes its tab out of it when it goes.
    QWidget window;
    CameraTabRig rig;
    const std::shared_ptr<FakeCameraDiscovery>& discovery = rig.discovery;
    discovery->setCameras({liveTestCamera("usb", "USB Camera")});
    CaptureCore& capture = *rig.capture;
    window.resize(900, 600);
    auto* tabs = new QStackedLayout(&window);
    auto* otherTab = new QWidget;
    OrluneScreen* cameraTab = rig.screen.get();
    tabs->addWidget(otherTab);
    tabs->addWidget(cameraTab);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The cameras give no answer until the test lets them.
    discovery->holdListings();
    tabs->setCurrentWidget(cameraTab);
    ASSERT_TRUE(spinUntil([&] { return discovery->isHoldingAListing(); }, 10s)) << "the tab did not list the cameras";
    EXPECT_NE(discovery->listingThread(), QCoreApplication::instance()->thread()) << "listed on the main thread";

    // While the listing is held, the main loop turns and the window repaints:
    // a small widget over the tab is asked to repaint every 10 ms.
    QWidget probe(&window);
    probe.setGeometry(0, 0, 16, 16);
    probe.show();
    probe.raise();
    PaintCounter counter(probe);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &probe, [&probe] { probe.update(); });
    repaint.start(10ms);
    EXPECT_TRUE(spinUntil([&] { return counter.paints >= 3; }, 10s)) << "the window did not repaint";
    repaint.stop();
    EXPECT_TRUE(discovery->isHoldingAListing()) << "the repaints came while the cameras had not answered";
    EXPECT_FALSE(capture.status().isRunning());

    discovery->releaseListings();
    EXPECT_TRUE(spinUntil([&] { return capture.status().isRunning(); }, 10s))
        << "the camera did not start: " << describe(capture.status()).toStdString();
    EXPECT_FALSE(discovery->listedOnMainThread());
}

}  // namespace
