// Device arrivals are seen on a provider's own thread and must reach the
// monitor on the main thread, and never a monitor that is going or gone.
#include "fake_camera_provider.h"
#include "media/gstreamer/gst_video_device_monitor.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 5000;

class DeviceMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { FakeCameraProvider::registerOnce(); }
};

TEST_F(DeviceMonitorTest, ArrivalsOnAProviderThreadAreReportedOnTheMainThread) {
    GstVideoDeviceMonitor monitor;
    int changes = 0;
    QThread* reportedOn = nullptr;
    QObject::connect(&monitor, &GstVideoDeviceMonitor::devicesChanged, &monitor, [&] {
        ++changes;
        reportedOn = QThread::currentThread();
    });
    monitor.startWatching();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes >= 2; }, kWaitMs));
    EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
}

TEST_F(DeviceMonitorTest, AMonitorDestroyedWhileCamerasKeepArrivingLeavesNothingBehind) {
    // Each round ends while the provider's thread is announcing: the
    // teardown must neither hang on a handler that is running nor let one
    // reach the monitor once it is gone.
    for (int round = 0; round < 20; ++round) {
        auto monitor = std::make_unique<GstVideoDeviceMonitor>();
        bool changed = false;
        QObject::connect(monitor.get(), &GstVideoDeviceMonitor::devicesChanged, monitor.get(), [&] { changed = true; });
        monitor->startWatching();
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed; }, kWaitMs)) << "round " << round;
        const int before = FakeCameraProvider::announcements();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FakeCameraProvider::announcements() > before + 4; }, kWaitMs));
        monitor.reset();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace
