// Listing the cameras can take seconds (several cameras, a slow V4L2 node).
// The camera tab must start without the window standing still meanwhile.
#include "camera/stream/capture_core.h"
#include "camera_tab_rig.h"
#include "camera_ui/orlune_screen.h"
#include "support/fakes/fake_camera_discovery.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

constexpr auto kDiscoveryAnswer = 2s;
// The window repaints when its timers fire: one that ticks every 10 ms must
// never wait longer than this between two ticks.
constexpr auto kTick = 10ms;
constexpr qint64 kLargestAllowedGapMs = 50;

// How long the calling thread has been ready to run but kept waiting for a
// processor by other work on the machine (Linux's scheduler statistics).
std::chrono::nanoseconds timeWaitingForAProcessor() {
    QFile statistics(QStringLiteral("/proc/thread-self/schedstat"));
    if (!statistics.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = statistics.readAll().simplified().split(' ');
    return std::chrono::nanoseconds(fields.size() >= 2 ? fields.at(1).toLongLong() : 0);
}

// Ticks on the main thread and keeps the largest gap between two ticks. The
// time a busy machine kept the thread waiting for a processor is left out:
// that is other processes running, not the main thread standing still.
class MainThreadTicker {
public:
    MainThreadTicker() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTick);
        QObject::connect(&timer_, &QTimer::timeout, [this] { closeGap(); });
    }
    void start() {
        largestGapMs_ = 0;
        sinceLastTick_.start();
        waitedAtLastTick_ = timeWaitingForAProcessor();
        timer_.start();
    }
    // The largest gap, counting the one still open.
    qint64 stop() {
        timer_.stop();
        closeGap();
        return largestGapMs_;
    }

private:
    void closeGap() {
        const std::chrono::nanoseconds waited = timeWaitingForAProcessor();
        const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(waited - waitedAtLastTick_).count();
        largestGapMs_ = std::max(largestGapMs_, sinceLastTick_.restart() - waitedMs);
        waitedAtLastTick_ = waited;
    }

    QTimer timer_;
    QElapsedTimer sinceLastTick_;
    std::chrono::nanoseconds waitedAtLastTick_{0};
    qint64 largestGapMs_ = 0;
};

// Brings the tab on screen and runs the event loop until the camera runs;
// gives the largest gap between the ticks from the moment the tab starts the
// camera (it starts searching) until it runs, or nothing when it did not run.
std::optional<qint64> largestGapWhileStarting(QStackedLayout& tabs, OrluneScreen& screen, CaptureCore& capture) {
    MainThreadTicker ticker;
    std::optional<qint64> largestGapMs;
    QEventLoop untilRunning;
    const QMetaObject::Connection connection =
        QObject::connect(&capture, &CaptureCore::statusChanged, &untilRunning, [&](const CaptureStatus& status) {
            if (status == CaptureStatus::searching()) ticker.start();
            if (!status.isRunning()) return;
            largestGapMs = ticker.stop();
            untilRunning.quit();
        });
    QTimer::singleShot(10s, &untilRunning, &QEventLoop::quit);
    tabs.setCurrentWidget(&screen);
    untilRunning.exec();
    QObject::disconnect(connection);
    return largestGapMs;
}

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

    // A first visit, with cameras that answer at once, pays what is paid once
    // per process (loading GStreamer and its plugins), so that the measured
    // visit shows what every start costs.
    ASSERT_TRUE(largestGapWhileStarting(*tabs, *cameraTab, capture));
    tabs->setCurrentWidget(otherTab);
    ASSERT_EQ(capture.status(), CaptureStatus::idle());
    // Leaving the tab drops its viewfinder later (its render thread is joined then); not part of the next start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    discovery->setAnswerDelay(kDiscoveryAnswer);
    QElapsedTimer starting;
    starting.start();
    const std::optional<qint64> largestGapMs = largestGapWhileStarting(*tabs, *cameraTab, capture);
    ASSERT_TRUE(largestGapMs) << "the camera did not start: " << describe(capture.status()).toStdString();
    EXPECT_GE(starting.elapsed(), std::chrono::milliseconds(kDiscoveryAnswer).count())
        << "the slow answer was waited for";
    EXPECT_LT(*largestGapMs, kLargestAllowedGapMs) << "the main thread stood still while the cameras were listed";
    EXPECT_FALSE(discovery->listedOnMainThread());
}

}  // namespace
