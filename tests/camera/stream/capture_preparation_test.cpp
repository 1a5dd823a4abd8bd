// The camera made ready while the application starts: GStreamer and the first
// listing of the cameras run on the configuration thread, the main thread
// never waits for them, the first start takes that listing instead of probing
// again, a start made ahead of the camera tab is taken over by the tab's own
// and holds the device watch back until its first picture is shown, and the
// core can go while the preparation still runs.
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/stream/capture_core.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts the listings and the threads they ran on, over a fake list of cameras.
class CountingDiscovery final : public CameraDiscovery {
public:
    explicit CountingDiscovery(std::shared_ptr<FakeCameraDiscovery> cameras) : cameras_(std::move(cameras)) {}

    std::vector<CameraDevice> cameras() const override {
        ++listings;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) listedOnMainThread = true;
        return cameras_->cameras();
    }
    void watch(std::function<void()> onChange) override { cameras_->watch(std::move(onChange)); }

    mutable std::atomic<int> listings = 0;
    mutable std::atomic<bool> listedOnMainThread = false;

private:
    std::shared_ptr<FakeCameraDiscovery> cameras_;
};

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = 10000ms) {
    return spinUntil(condition, timeout);
}

bool startAndWait(CaptureCore& core) {
    QSignalSpy over(&core, &CaptureCore::startFinished);
    core.start();
    return waitUntil([&over] { return over.size() == 1; });
}

const CameraDevice kCamera = liveTestCamera("usb", "USB Camera");
const CameraDevice kLater = liveTestCamera("later", "Later Camera");

class CapturePreparation : public ::testing::Test {
protected:
    std::unique_ptr<CaptureCore> makeCore(std::chrono::milliseconds lifetime) {
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>(true);
        dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
        dependencies.preparedListingLifetime = lifetime;
        return std::make_unique<CaptureCore>(std::move(dependencies));
    }

    void TearDown() override { EXPECT_FALSE(discovery->listedOnMainThread); }

    std::shared_ptr<FakeCameraDiscovery> cameras = std::make_shared<FakeCameraDiscovery>(std::vector{kCamera});
    std::shared_ptr<CountingDiscovery> discovery = std::make_shared<CountingDiscovery>(cameras);
};

TEST_F(CapturePreparation, PreparingReturnsAtOnceAndTheFirstStartTakesItsListing) {
    cameras->holdListings();  // a probe that has not answered yet
    auto core = makeCore(60s);
    core->prepare();
    // Back while the listing it asked for is still held: that runs elsewhere.
    ASSERT_TRUE(waitUntil([this] { return cameras->isHoldingAListing(); }));
    EXPECT_NE(cameras->listingThread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(core->status(), CaptureStatus::idle());
    cameras->releaseListings();

    ASSERT_TRUE(startAndWait(*core));
    EXPECT_EQ(core->status(), CaptureStatus::running());
    ASSERT_TRUE(core->device());
    EXPECT_EQ(core->device()->uniqueID, kCamera.uniqueID);
    EXPECT_EQ(discovery->listings.load(), 1);

    // Later listings probe again.
    core->refreshDevices();
    EXPECT_TRUE(waitUntil([this] { return discovery->listings.load() == 2; })) << discovery->listings.load();
}

TEST_F(CapturePreparation, AListingOlderThanItsLifetimeIsTakenAgainAndSeesNewCameras) {
    auto core = makeCore(0ms);
    core->prepare();
    ASSERT_TRUE(waitUntil([this] { return discovery->listings.load() == 1; }));
    cameras->setCameras({kCamera, kLater});

    ASSERT_TRUE(startAndWait(*core));
    EXPECT_EQ(discovery->listings.load(), 2);
    EXPECT_EQ(core->availableDevices().size(), 2U);
}

TEST_F(CapturePreparation, TheDeviceWatchWaitsForTheFirstStartToQueueItsCamera) {
    cameras->setAnswerDelay(100ms);
    auto core = makeCore(60s);
    core->prepare();
    core->start();
    core->watchForDeviceChanges();
    EXPECT_EQ(cameras->watchCalls.load(), 0);
    ASSERT_TRUE(waitUntil([this] { return cameras->watchCalls.load() == 1; }));
    EXPECT_EQ(core->status(), CaptureStatus::running());
}

// The watch's providers start their own threads: a start made ahead of the
// window lets them begin only once its first picture is on screen.
TEST_F(CapturePreparation, TheDeviceWatchOfAStartMadeAheadWaitsForItsFirstPicture) {
    auto core = makeCore(60s);
    core->prepare();
    core->startAhead(60s);
    ASSERT_TRUE(startAndWait(*core));
    EXPECT_EQ(core->status(), CaptureStatus::running());
    core->watchForDeviceChanges();
    EXPECT_TRUE(nothingHappensWithin(300ms, [this] { return cameras->watchCalls.load() > 0; }));

    core->pictureShown();
    EXPECT_TRUE(waitUntil([this] { return cameras->watchCalls.load() == 1; }));
}

// As when the window closes or a test ends while the camera is still being
// looked for (a device slow to answer, GStreamer's first scan of its
// plugins): the core goes at once, without waiting for the listing, and
// nothing of that start reaches anyone afterwards.
TEST_F(CapturePreparation, TheCoreGoesAtOnceWhileItsCamerasAreStillBeingListed) {
    cameras->holdListings();
    auto core = makeCore(60s);
    bool answered = false;
    QObject::connect(core.get(), &CaptureCore::startFinished, [&answered] { answered = true; });
    core->start();
    ASSERT_TRUE(waitUntil([this] { return cameras->isHoldingAListing(); }));
    core->stop();
    EXPECT_EQ(core->status(), CaptureStatus::idle());

    core.reset();
    EXPECT_TRUE(cameras->isHoldingAListing()) << "the core waited for the listing before going";

    cameras->releaseListings();
    ASSERT_TRUE(waitUntil([this] { return !cameras->isHoldingAListing(); }));
    waitUntil([] { return false; }, 100ms);  // the listing's answer, were it sent, would come now
    EXPECT_FALSE(answered);
}

// A start made ahead of the camera tab (as the application does at launch) is
// taken over by the tab's own start, whether that comes while it is still
// under way or after it: the camera is set up once and the taker hears when
// the start is over.
TEST_F(CapturePreparation, AStartMadeAheadIsTakenOverByTheNextStartWithoutStartingAgain) {
    for (const bool takenOverWhileStarting : {true, false}) {
        SCOPED_TRACE(takenOverWhileStarting ? "taken over while starting" : "taken over once running");
        discovery->listings = 0;
        cameras->setAnswerDelay(takenOverWhileStarting ? 200ms : 0ms);
        auto core = makeCore(60s);
        std::vector<CaptureStatus> statuses;
        QObject::connect(core.get(), &CaptureCore::statusChanged,
                         [&statuses](const CaptureStatus& status) { statuses.push_back(status); });
        core->prepare();
        core->startAhead(60s);
        if (!takenOverWhileStarting) {
            ASSERT_TRUE(waitUntil([&core] { return core->status() == CaptureStatus::running(); }));
        }

        ASSERT_TRUE(startAndWait(*core));
        EXPECT_EQ(core->status(), CaptureStatus::running());
        EXPECT_EQ(discovery->listings.load(), 1);
        EXPECT_EQ(statuses, (std::vector{CaptureStatus::searching(), CaptureStatus::running()}));

        // Only the first start takes it over: a later one starts again.
        ASSERT_TRUE(startAndWait(*core));
        EXPECT_EQ(statuses.size(), 4U);
    }
}

// The whole start made ahead runs on the configuration thread, pipeline and
// all: the camera runs, and its frames flow, without the main thread turning
// once; the main thread only publishes what it finds ready. Its queued
// answer, reached later, publishes nothing a second time.
TEST_F(CapturePreparation, AStartMadeAheadRunsTheCameraWithoutTheMainThread) {
    auto core = makeCore(60s);
    std::vector<CaptureStatus> statuses;
    QObject::connect(core.get(), &CaptureCore::statusChanged,
                     [&statuses](const CaptureStatus& status) { statuses.push_back(status); });
    std::atomic<int> frames = 0;
    const FrameSubscription subscription = core->frames().subscribe([&frames](const CameraFrame&) { ++frames; });
    core->prepare();
    core->startAhead(60s);

    // No event is processed here: only the configuration thread can get the camera going.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (core->status() != CaptureStatus::running() && std::chrono::steady_clock::now() < deadline) {
        core->takeReadyAheadStart();
        std::this_thread::yield();
    }
    ASSERT_EQ(core->status(), CaptureStatus::running());
    ASSERT_TRUE(core->device());
    EXPECT_EQ(core->device()->uniqueID, kCamera.uniqueID);
    while (frames.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GT(frames.load(), 0);

    waitUntil([] { return false; }, 100ms);  // the queued answer is reached
    EXPECT_EQ(statuses, (std::vector{CaptureStatus::searching(), CaptureStatus::running()}));
    EXPECT_EQ(discovery->listings.load(), 1);
}

TEST_F(CapturePreparation, AStartMadeAheadThatNobodyTakesOverStopsTheCamera) {
    struct Case {
        const char* what;
        std::chrono::milliseconds lease;
        bool stoppedFirst;
        bool stoppedWhileStarting;
    };
    for (const Case& test : {Case{"the lease ends", 300ms, false, false}, Case{"a stop comes first", 60s, true, false},
                             Case{"a stop comes while it is starting", 60s, true, true}}) {
        SCOPED_TRACE(test.what);
        discovery->listings = 0;
        cameras->setAnswerDelay(test.stoppedWhileStarting ? 200ms : 0ms);
        auto core = makeCore(60s);
        std::vector<CaptureStatus> statuses;
        QObject::connect(core.get(), &CaptureCore::statusChanged,
                         [&statuses](const CaptureStatus& status) { statuses.push_back(status); });
        std::atomic<int> frames = 0;
        const FrameSubscription subscription =
            core->frames().subscribe([&frames](const CameraFrame&) { ++frames; });
        core->prepare();
        core->startAhead(test.lease);
        if (test.stoppedFirst) {
            if (!test.stoppedWhileStarting) {
                ASSERT_TRUE(waitUntil([&core] { return core->status() == CaptureStatus::running(); }));
            }
            core->stop();
        }
        ASSERT_TRUE(waitUntil([&core] { return core->status() == CaptureStatus::idle(); }));
        if (test.stoppedWhileStarting) {
            // Its camera, built meanwhile, never delivers and never reports running.
            waitUntil([] { return false; }, 500ms);
            EXPECT_EQ(frames.load(), 0);
            EXPECT_EQ(statuses, (std::vector{CaptureStatus::searching(), CaptureStatus::idle()}));
        }
        // Nothing is left to take over: the next start is a start of its own.
        ASSERT_TRUE(startAndWait(*core));
        EXPECT_EQ(core->status(), CaptureStatus::running());
        EXPECT_EQ(discovery->listings.load(), 2);
    }
}

// With the real GStreamer discovery: the core made, prepared and destroyed at
// once, while GStreamer is being set up on its thread.
TEST(CapturePreparationWithGStreamer, ACoreDestroyedWhileGStreamerIsStillBeingSetUpEndsCleanly) {
    for (int round = 0; round < 3; ++round) {
        qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
        auto core = std::make_unique<CaptureCore>();
        qunsetenv(TestCamera::kEnvironmentVariable);
        core->prepare();
        core->watchForDeviceChanges();
        core.reset();
    }
    // And the next one still runs the test camera it was made with.
    qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
    CaptureCore core;
    qunsetenv(TestCamera::kEnvironmentVariable);
    core.prepare();
    ASSERT_TRUE(startAndWait(core));
    EXPECT_EQ(core.status(), CaptureStatus::running()) << describe(core.status()).toStdString();
}

}  // namespace
