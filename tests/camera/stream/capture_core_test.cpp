#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/stream/capture_core.h"
#include "camera/stream/latest_frame_slot.h"
#include "counting_mat_allocator.h"
#include "log_capture.h"
#include "support/fakes/fake_camera_discovery.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;

constexpr char kCategory[] = "com.renholt.tamsel.capture";

// Runs the main thread's events until the condition holds or the time is up.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = 2000ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// What subscribers saw on the frames thread.
struct FrameLog {
    std::mutex mutex;
    int count = 0;
    std::set<QString> threadNames;
    bool sawMainThread = false;
    cv::Size lastSize;

    void record(const CameraFrame& frame) {
        std::lock_guard lock(mutex);
        ++count;
        threadNames.insert(QThread::currentThread()->objectName());
        sawMainThread = sawMainThread || QThread::currentThread() == qApp->thread();
        lastSize = frame.pixels.size();
    }
    int frames() {
        std::lock_guard lock(mutex);
        return count;
    }
};

class CaptureCoreTest : public ::testing::Test {
protected:
    std::unique_ptr<CaptureCore> makeCore(bool accessGranted = true) {
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>(accessGranted);
        dependencies.settings = settings;
        dependencies.iPhonePollInterval = 5ms;
        return std::make_unique<CaptureCore>(std::move(dependencies));
    }

    std::shared_ptr<FakeCameraDiscovery> discovery = std::make_shared<FakeCameraDiscovery>();
    std::shared_ptr<InMemoryCameraSettingsStore> settings = std::make_shared<InMemoryCameraSettingsStore>();
};

const CameraDevice kUsb = liveTestCamera("usb", "USB Camera");
const CameraDevice kBuiltIn = liveTestCamera("builtin", "Integrated Camera", 320, 240, CameraKind::builtInWideAngle);
const CameraDevice kPhone = liveTestCamera("phone", "Office iPhone Camera", 640, 480);

// ---- Running with the test camera ----

TEST(CaptureCoreWithTestCamera, RunsAndDeliversPrivateFramesOffTheMainThreadUntilStopped) {
    qputenv(TestCamera::kEnvironmentVariable,
            "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=1280,height=720,framerate=30/1");
    CaptureCore core;  // the real discovery, which lists the test camera
    qunsetenv(TestCamera::kEnvironmentVariable);

    FrameLog log;
    FrameSubscription subscription = core.frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    core.start();
    ASSERT_EQ(core.status(), CaptureStatus::running()) << describe(core.status()).toStdString();
    ASSERT_TRUE(core.device());
    EXPECT_EQ(core.device()->localizedName, "Test Camera");
    EXPECT_EQ(core.capabilities(), (CaptureCapabilities{1280, 720, 30.0, false}));

    EXPECT_TRUE(waitUntil([&log] { return log.frames() >= 30; }, 2000ms)) << log.frames() << " frames";
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.lastSize, cv::Size(1280, 720));
        EXPECT_FALSE(log.sawMainThread);
        EXPECT_EQ(log.threadNames, std::set<QString>{"orlune.camera.frames"});
    }

    core.stop();
    EXPECT_EQ(core.status(), CaptureStatus::idle());
    const int atStop = log.frames();
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(log.frames(), atStop);
}

TEST(CaptureCoreWithTestCamera, ADescriptionWithoutSizeRunsAt720p) {
    qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
    CaptureCore core;
    qunsetenv(TestCamera::kEnvironmentVariable);
    FrameLog log;
    FrameSubscription subscription = core.frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    core.start();
    ASSERT_EQ(core.status(), CaptureStatus::running()) << describe(core.status()).toStdString();
    ASSERT_TRUE(waitUntil([&log] { return log.frames() >= 1; }));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lastSize, cv::Size(1280, 720));
}

TEST(CaptureCoreOnThisMachine, WithoutCamerasTheRealDiscoveryGivesNoCamera) {
    qunsetenv(TestCamera::kEnvironmentVariable);
    CaptureCore core;
    core.watchForDeviceChanges();
    if (!core.allCameras().empty()) GTEST_SKIP() << "this machine has a camera";
    core.start();
    EXPECT_EQ(core.status(), CaptureStatus::noCamera());
    EXPECT_FALSE(core.hasContinuityCamera());
}

TEST_F(CaptureCoreTest, StartAgainWhileRunningKeepsDelivering) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    FrameLog log;
    auto subscription = core->frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    core->start();
    core->start();
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_TRUE(waitUntil([&log] { return log.frames() >= 3; }));
}

// ---- Start: the outcomes ----

TEST_F(CaptureCoreTest, WithoutAnyCameraStartGivesNoCameraAndSaysSo) {
    LogCapture logs(kCategory);
    auto core = makeCore();
    core->start();
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
    EXPECT_FALSE(core->device());
    EXPECT_TRUE(logs.contains("No video capture device found")) << logs.messages().join('\n').toStdString();
}

TEST_F(CaptureCoreTest, AStoredSourceOfNeitherKindIsRewrittenToMac) {
    LogCapture logs(kCategory);
    settings->setValue("cameraSource", "android");
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->start();
    EXPECT_EQ(core->cameraSource(), "mac");
    EXPECT_TRUE(logs.contains("Migrating stored camera source android to mac"));
}

TEST_F(CaptureCoreTest, StartUsesThePreferredCameraOfTheStoredSource) {
    discovery->setCameras({kPhone, kBuiltIn, kUsb});
    settings->setValue("preferredCameraID", "builtin");
    auto core = makeCore();
    core->start();
    EXPECT_EQ(core->status(), CaptureStatus::running());
    ASSERT_TRUE(core->device());
    EXPECT_EQ(core->device()->uniqueID, "builtin");
    std::vector<QString> order;
    for (const auto& camera : core->availableDevices()) order.push_back(camera.uniqueID);
    EXPECT_EQ(order, (std::vector<QString>{"usb", "builtin", "phone"}));
}

TEST_F(CaptureCoreTest, IPhoneSourceWithoutPhoneFallsBackAndKeepsTheSetting) {
    discovery->setCameras({kBuiltIn, kUsb});
    settings->setValue("cameraSource", "iPhone");
    auto core = makeCore();
    core->start();
    ASSERT_TRUE(core->device());
    EXPECT_EQ(core->device()->uniqueID, "usb");
    EXPECT_EQ(core->cameraSource(), "iPhone");
}

TEST_F(CaptureCoreTest, ACameraWhoseNodeRefusesAccessGivesDenied) {
    CameraDevice node = kUsb;
    node.sourceDescription.clear();
    node.devicePath = "/dev/video0";
    discovery->setCameras({node});
    auto core = makeCore(/*accessGranted=*/false);
    core->start();
    EXPECT_EQ(core->status(), CaptureStatus::denied());
}

TEST_F(CaptureCoreTest, AFailedConfigurationShowsTheReasonAndStopGoesIdle) {
    LogCapture logs(kCategory);
    CameraDevice broken = kUsb;
    broken.sourceDescription = "orlunenosuchelement";
    discovery->setCameras({broken});
    auto core = makeCore();
    core->start();
    ASSERT_EQ(core->status().kind(), CaptureStatus::Kind::failed);
    EXPECT_TRUE(core->status().message().contains("orlunenosuchelement")) << core->status().message().toStdString();
    EXPECT_TRUE(logs.contains("Configuration failed: " + core->status().message()));
    ASSERT_TRUE(core->device());  // already names the chosen camera
    EXPECT_EQ(core->device()->uniqueID, "usb");
    core->stop();
    EXPECT_EQ(core->status(), CaptureStatus::idle());
}

TEST_F(CaptureCoreTest, APipelineErrorWhileRunningGivesFailedWithGStreamersMessage) {
    CameraDevice missing;
    missing.uniqueID = "ghost";
    missing.localizedName = "Ghost Camera";
    missing.devicePath = "/dev/orlune-no-such-video";
    discovery->setCameras({missing});
    auto core = makeCore();
    core->start();
    EXPECT_EQ(core->status(), CaptureStatus::running());
    ASSERT_TRUE(waitUntil([&] { return core->status().kind() == CaptureStatus::Kind::failed; }));
    EXPECT_TRUE(core->status().message().contains("orlune-no-such-video")) << core->status().message().toStdString();
}

// ---- Switching ----

TEST_F(CaptureCoreTest, SelectSwitchesTheSessionAndRemembersTheCamera) {
    discovery->setCameras({kUsb, kPhone});
    auto core = makeCore();
    FrameLog log;
    auto subscription = core->frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    core->start();
    ASSERT_TRUE(waitUntil([&log] { return log.frames() >= 1; }));

    core->select(kPhone);
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_EQ(core->preferredCameraID(), "phone");
    EXPECT_EQ(core->capabilities(), (CaptureCapabilities{640, 480, 30.0, false}));
    EXPECT_TRUE(waitUntil([&log] {
        std::lock_guard lock(log.mutex);
        return log.lastSize == cv::Size(640, 480);
    }));
}

TEST_F(CaptureCoreTest, SelectingTheCameraInUseChangesNothing) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->start();
    settings->setValue("preferredCameraID", "something else");
    QSignalSpy deviceChanges(core.get(), &CaptureCore::deviceChanged);
    core->select(kUsb);
    EXPECT_EQ(core->preferredCameraID(), "something else");
    EXPECT_EQ(deviceChanges.count(), 0);
}

TEST_F(CaptureCoreTest, AFailedSwitchNamesTheNewCameraAndFails) {
    LogCapture logs(kCategory);
    CameraDevice broken = liveTestCamera("broken", "Broken");
    broken.sourceDescription = "orlunenosuchelement";
    discovery->setCameras({kUsb, broken});
    auto core = makeCore();
    core->start();
    core->select(broken);
    EXPECT_EQ(core->status().kind(), CaptureStatus::Kind::failed);
    EXPECT_EQ(core->device()->uniqueID, "broken");
    EXPECT_EQ(core->preferredCameraID(), "broken");
    EXPECT_TRUE(logs.contains("Could not switch: " + core->status().message()));
}

TEST_F(CaptureCoreTest, UseIPhoneSelectsThePhoneAndStoresTheSource) {
    discovery->setCameras({kUsb, kPhone});
    auto core = makeCore();
    core->start();
    settings->setValue("preferredCameraID", "usb");
    bool finished = false;
    core->use(CameraSource::iPhone, [&finished] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(core->cameraSource(), "iPhone");
    EXPECT_EQ(core->device()->uniqueID, "phone");
    EXPECT_EQ(core->preferredCameraID(), "phone");
    EXPECT_EQ(core->status(), CaptureStatus::running());
}

TEST_F(CaptureCoreTest, UseOfTheSourceAlreadyInUseDoesNothingOnlyWhenItIsAlsoStored) {
    discovery->setCameras({kPhone});
    auto core = makeCore();
    core->start();  // source "mac", but the only camera is a phone
    ASSERT_EQ(core->device()->uniqueID, "phone");
    settings->setValue("preferredCameraID", "phone");

    core->use(CameraSource::iPhone);  // stored source is still "mac": store it, clear the preference
    EXPECT_EQ(core->cameraSource(), "iPhone");
    EXPECT_EQ(core->preferredCameraID(), "");  // the phone was in use already: select() did nothing

    settings->setValue("preferredCameraID", "kept");
    QSignalSpy statusChanges(core.get(), &CaptureCore::statusChanged);
    core->use(CameraSource::iPhone);
    EXPECT_EQ(core->preferredCameraID(), "kept");
    EXPECT_EQ(statusChanges.count(), 0);
}

TEST_F(CaptureCoreTest, UseMacWithoutAMacCameraGivesNoCameraAtOnce) {
    LogCapture logs(kCategory);
    discovery->setCameras({kPhone});
    settings->setValue("cameraSource", "iPhone");
    auto core = makeCore();
    core->start();
    core->use(CameraSource::mac);
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
    EXPECT_TRUE(logs.contains("No camera available for source mac"));
}

TEST_F(CaptureCoreTest, UseIPhoneWaitsForAPhoneThenGivesUp) {
    LogCapture logs(kCategory);
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->start();
    bool finished = false;
    core->use(CameraSource::iPhone, [&finished] { finished = true; });
    EXPECT_EQ(core->status(), CaptureStatus::searching());
    EXPECT_FALSE(finished);
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
    EXPECT_TRUE(logs.contains("No camera available for source iPhone"));
    EXPECT_EQ(core->device()->uniqueID, "usb");
}

TEST_F(CaptureCoreTest, UseIPhoneSelectsAPhoneThatArrivesWhileWaiting) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->start();
    bool finished = false;
    int refreshes = 0;
    QObject::connect(core.get(), &CaptureCore::availableDevicesChanged, [&] {
        if (++refreshes == 4) discovery->setCameras({kUsb, kPhone});  // during the third look
    });
    core->use(CameraSource::iPhone, [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_EQ(core->device()->uniqueID, "phone");
}

// ---- Following connected and disconnected cameras ----

TEST_F(CaptureCoreTest, WatchingTwiceInstallsOneObserver) {
    auto core = makeCore();
    core->watchForDeviceChanges();
    core->watchForDeviceChanges();
    EXPECT_EQ(discovery->watchCalls, 1);
}

TEST_F(CaptureCoreTest, AnArrivingPhoneIsAnnouncedAndUsedOnlyForTheIPhoneSource) {
    for (const QString source : {"mac", "iPhone"}) {
        settings->setValue("cameraSource", source);
        discovery->setCameras({kUsb});
        auto core = makeCore();
        core->start();
        core->watchForDeviceChanges();

        discovery->setCameras({kUsb, kPhone});
        discovery->announceChange();
        EXPECT_EQ(core->arrivedPhone(), std::optional<QString>("Office iPhone Camera"));
        EXPECT_TRUE(core->hasContinuityCamera());
        waitUntil([] { return false; }, 30ms);
        EXPECT_EQ(core->device()->uniqueID, source == "iPhone" ? "phone" : "usb") << source.toStdString();

        discovery->setCameras({kUsb});
        discovery->announceChange();
        EXPECT_EQ(core->arrivedPhone(), std::nullopt);
    }
}

TEST_F(CaptureCoreTest, LosingTheCameraInUseSwitchesToTheBestRemainingOne) {
    discovery->setCameras({kUsb, kBuiltIn, kPhone});
    auto core = makeCore();
    core->start();
    core->watchForDeviceChanges();
    ASSERT_EQ(core->device()->uniqueID, "usb");

    discovery->setCameras({kBuiltIn, kPhone});
    discovery->announceChange();
    ASSERT_TRUE(waitUntil([&] { return core->device()->uniqueID == "builtin"; }));
    EXPECT_EQ(core->status(), CaptureStatus::running());

    discovery->setCameras({kPhone});  // nothing of the stored source left: any camera
    discovery->announceChange();
    ASSERT_TRUE(waitUntil([&] { return core->device()->uniqueID == "phone"; }));
}

TEST_F(CaptureCoreTest, LosingTheOnlyCameraLeavesTheStatusAsItWas) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->start();
    core->watchForDeviceChanges();
    discovery->setCameras({});
    discovery->announceChange();
    waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_EQ(core->device()->uniqueID, "usb");
    EXPECT_TRUE(core->availableDevices().empty());
}

TEST_F(CaptureCoreTest, RefreshingWithNoCameraGivesNoCameraElseKeepsTheStatus) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->refreshDevices();
    EXPECT_EQ(core->status(), CaptureStatus::idle());
    discovery->setCameras({});
    core->refreshDevices();
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
}

// ---- A slow consumer ----

TEST_F(CaptureCoreTest, ASlowMainThreadConsumerLosesFramesNotMemory) {
    CountingMatAllocator::Scope counting;
    discovery->setCameras({liveTestCamera("hd", "HD Camera", 1280, 720)});
    auto core = makeCore();
    LatestFrameSlot slot;
    slot.follow(core->frames());
    std::atomic<int> delivered = 0;
    auto counter = core->frames().subscribe([&delivered](const CameraFrame&) { ++delivered; });
    int consumed = 0;
    QObject::connect(&slot, &LatestFrameSlot::frameReady, [&consumed](const CameraFrame&) {
        ++consumed;
        QThread::msleep(100);  // a consumer three times slower than the camera
    });

    core->start();
    ASSERT_TRUE(waitUntil([&delivered] { return delivered >= 30; }, 3000ms));
    core->stop();

    EXPECT_LT(consumed, delivered.load());
    // The frame in the slot, the one being consumed, the one being copied.
    EXPECT_LE(CountingMatAllocator::instance().peak(), 4);
}

}  // namespace
