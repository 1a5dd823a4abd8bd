/*
 * Drives CaptureCore from the main thread, with fake discovery, access and settings or with a test
 * camera described in an environment variable, and checks the status, device and frames that
 * result. Listings are answered through the main thread's event loop, so a test has to run events
 * with waitUntil, startAndWait or settle before it judges their outcome. Frames arrive on another
 * thread, hence the mutexes and atomics around whatever subscribers collect. The fixture shares
 * its discovery and settings with the core, so a test can change the camera list under a running
 * core and then announce the change.
 */
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/stream/capture_core.h"
#include "camera/stream/latest_frame_slot.h"
#include "log_capture.h"
#include "media/gstreamer/gst_camera_pipeline.h"
#include "media/memory/frame_buffer_pool.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr char kCategory[] = "com.renholt.tamsel.capture";

// Runs the main thread's events until the condition holds or the time is up.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = 2000ms) {
    return spinUntil(condition, timeout);
}

// Starts the core and runs the main thread's events until the start is over
// (the cameras are listed on the configuration thread).
bool startAndWait(CaptureCore& core, std::chrono::milliseconds timeout = 2000ms) {
    // Connected before start(), so that the end of the start is counted however early it is
    // signalled.
    QSignalSpy over(&core, &CaptureCore::startFinished);
    core.start();
    return waitUntil([&over] { return over.size() == 1; }, timeout);
}

// Runs the main thread's events until everything the core has asked of its
// configuration thread so far has been answered: answers come in order.
bool settle(const CaptureCore& core, std::chrono::milliseconds timeout = 2000ms) {
    // Shared with the callback instead of captured by reference: after a timeout this function has
    // returned, and an answer that still comes would otherwise write to a dead local.
    const auto answered = std::make_shared<bool>(false);
    core.allCameras([answered](const std::vector<CameraDevice>&) { *answered = true; });
    return waitUntil([answered] { return *answered; }, timeout);
}

// What subscribers saw on the frames thread.
struct FrameLog {
    // Guards the fields below, which the frames thread writes while the main thread polls them.
    std::mutex mutex;
    int count = 0;
    std::set<QString> threadNames;
    bool sawMainThread = false;
    cv::Size lastSize;

    void record(const CameraFrame& frame) {
        std::lock_guard lock(mutex);
        ++count;
        // A set, so a second delivering thread would show up as a second name instead of
        // overwriting the first.
        threadNames.insert(QThread::currentThread()->objectName());
        // Stays true once set: a single frame on the main thread is enough to fail the check made
        // at the end.
        sawMainThread = sawMainThread || QThread::currentThread() == qApp->thread();
        lastSize = frame.pixels.size();
    }
    // Takes the lock itself, so it must not be called by a thread that already holds the mutex:
    // std::mutex is not recursive.
    int frames() {
        std::lock_guard lock(mutex);
        return count;
    }
};

class CaptureCoreTest : public ::testing::Test {
protected:
    // Each core gets the fixture's own discovery and settings, so what a test stores before or
    // after this call is what the core works with; only the access fake is new each time.
    std::unique_ptr<CaptureCore> makeCore(bool accessGranted = true) {
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>(accessGranted);
        dependencies.settings = settings;
        // Keeps the looks for a phone close together, so that the tests in which one is awaited
        // fit into waitUntil's default two seconds.
        dependencies.iPhonePollInterval = 5ms;
        return std::make_unique<CaptureCore>(std::move(dependencies));
    }

    // However slow, listing the cameras must never hold up the main thread.
    void TearDown() override { EXPECT_FALSE(discovery->listedOnMainThread()); }

    std::shared_ptr<FakeCameraDiscovery> discovery = std::make_shared<FakeCameraDiscovery>();
    std::shared_ptr<InMemoryCameraSettingsStore> settings = std::make_shared<InMemoryCameraSettingsStore>();
};

// These three are constants shared by the tests; one that needs a variant changes a copy, as with
// node and broken below.
const CameraDevice kUsb = liveTestCamera("usb", "USB Camera");
const CameraDevice kBuiltIn = liveTestCamera("builtin", "Integrated Camera", 320, 240, CameraKind::builtInWideAngle);
// Built with the same default kind as kUsb, so only its id, name and size set it apart; the tests
// rely on the core taking it for a phone.
const CameraDevice kPhone = liveTestCamera("phone", "Office iPhone Camera", 640, 480);

// ---- Running with the test camera ----

TEST(CaptureCoreWithTestCamera, RunsAndDeliversPrivateFramesOffTheMainThreadUntilStopped) {
    qputenv(TestCamera::kEnvironmentVariable,
            "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=1280,height=720,framerate=30/1");
    // The variable matters only while the core is constructed: it is removed straight afterwards,
    // so that later tests do not find this camera, and the start below still runs it.
    CaptureCore core;  // the real discovery, which lists the test camera
    qunsetenv(TestCamera::kEnvironmentVariable);

    // Declared before the subscription and so destroyed after it: the callback holds a reference
    // to this log.
    FrameLog log;
    FrameSubscription subscription = core.frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    ASSERT_TRUE(startAndWait(core, 10s));
    ASSERT_EQ(core.status(), CaptureStatus::running()) << describe(core.status()).toStdString();
    ASSERT_TRUE(core.device());
    EXPECT_EQ(core.device()->localizedName, "Test Camera");
    // Size and rate are those of the caps in the description: width=1280, height=720 and
    // framerate=30/1 give 1280, 720 and 30.0.
    EXPECT_EQ(core.capabilities(), (CaptureCapabilities{1280, 720, 30.0, false}));

    // At 30 frames per second, 30 frames take about one second, so the limit leaves twice the time
    // needed.
    EXPECT_TRUE(waitUntil([&log] { return log.frames() >= 30; }, 2000ms)) << log.frames() << " frames";
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.lastSize, cv::Size(1280, 720));
        EXPECT_FALSE(log.sawMainThread);
        // Equality with a set of one name proves that every recorded frame came on a thread of
        // that name, not just some of them.
        EXPECT_EQ(log.threadNames, std::set<QString>{"orlune.camera.frames"});
    }

    core.stop();
    EXPECT_EQ(core.status(), CaptureStatus::idle());
    // Read once stop() has returned. The 200 ms that follow would have room for about six frames
    // at 30 per second, so a camera still delivering would raise the count.
    const int atStop = log.frames();
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(log.frames(), atStop);
}

// Frames may be the pipeline's own buffers: one that is held must keep its
// pixels while later frames come and after the camera and its pipeline are gone.
TEST(CaptureCoreWithTestCamera, HeldFramesKeepTheirPixelsAfterLaterFramesAndAfterTheCameraGoes) {
    qputenv(TestCamera::kEnvironmentVariable,
            "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=640,height=360,framerate=30/1");
    auto core = std::make_unique<CaptureCore>();
    qunsetenv(TestCamera::kEnvironmentVariable);

    // The clone has memory of its own and is taken as the frame arrives, so it records what the
    // held frame has to look like later.
    struct Held {
        CameraFrame frame;
        cv::Mat copy;
    };
    std::mutex mutex;
    std::vector<Held> held;
    // Atomic because the frames thread counts while the main thread waits on the value.
    std::atomic<int> delivered = 0;
    FrameSubscription subscription = core->frames().subscribe([&](const CameraFrame& frame) {
        ++delivered;
        std::lock_guard lock(mutex);
        // Keeps the first eight frames only. The wait for 20 deliveries then means that at least
        // twelve more frames came while these were held, enough to expose a buffer that is filled
        // again.
        if (held.size() < 8) held.push_back({frame, frame.pixels.clone()});
    });
    ASSERT_TRUE(startAndWait(*core, 10s));
    ASSERT_TRUE(waitUntil([&delivered] { return delivered >= 20; }, 3000ms)) << delivered << " frames";
    // Unsubscribing, stopping and destroying the core all come before the comparison, so the
    // pixels are read when nothing but the held frames can keep them alive.
    subscription.reset();
    core->stop();
    core.reset();

    std::lock_guard lock(mutex);
    ASSERT_EQ(held.size(), 8u);
    bool moving = false;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const cv::Mat& pixels = held[i].frame.pixels;
        ASSERT_EQ(pixels.type(), CV_8UC4);
        EXPECT_TRUE(pixels.isContinuous()) << "frame " << i;
        // NORM_INF is the largest difference in any channel of any pixel, so 0 means the two
        // images are identical and one altered byte is enough to fail.
        EXPECT_EQ(cv::norm(pixels, held[i].copy, cv::NORM_INF), 0) << "frame " << i << " changed while held";
        // The first frame has no predecessor. Eight frames give seven pairs, and one pair that
        // differs is enough.
        if (i > 0) moving = moving || cv::norm(held[i].copy, held[i - 1].copy, cv::NORM_INF) > 0;
    }
    EXPECT_TRUE(moving) << "the ball never moved, so a reused buffer would go unnoticed";
}

TEST(CaptureCoreWithTestCamera, ADescriptionWithoutSizeRunsAt720p) {
    // Unlike the descriptions in the two tests above, this one has no capsfilter, so nothing in it
    // fixes the size that is checked below.
    qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
    CaptureCore core;
    qunsetenv(TestCamera::kEnvironmentVariable);
    FrameLog log;
    FrameSubscription subscription = core.frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    ASSERT_TRUE(startAndWait(core, 10s));
    ASSERT_EQ(core.status(), CaptureStatus::running()) << describe(core.status()).toStdString();
    ASSERT_TRUE(waitUntil([&log] { return log.frames() >= 1; }));
    // Declared last and so released first, before the subscription and the core are destroyed: a
    // frame waiting in record() can then finish while they go.
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lastSize, cv::Size(1280, 720));
}

TEST(CaptureCoreOnThisMachine, WithoutCamerasTheRealDiscoveryGivesNoCamera) {
    // With the variable still set, the real discovery would list the test camera and the machine
    // would not count as having none.
    qunsetenv(TestCamera::kEnvironmentVariable);
    CaptureCore core;
    core.watchForDeviceChanges();
    // Tells "not answered yet" (no value) from "answered with no cameras" (an empty vector), which
    // a plain vector could not.
    std::optional<std::vector<CameraDevice>> found;
    core.allCameras([&found](std::vector<CameraDevice> cameras) { found = std::move(cameras); });
    ASSERT_TRUE(waitUntil([&found] { return found.has_value(); }, 10s));
    // With real hardware the outcome would depend on that camera, so the expectations below hold
    // only for an empty list.
    if (!found->empty()) GTEST_SKIP() << "this machine has a camera";
    ASSERT_TRUE(startAndWait(core, 10s));
    EXPECT_EQ(core.status(), CaptureStatus::noCamera());
    EXPECT_FALSE(core.hasContinuityCamera());
}

TEST_F(CaptureCoreTest, StartAgainWhileRunningKeepsDelivering) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    FrameLog log;
    auto subscription = core->frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    // A spy of its own, since startAndWait makes one start and waits for exactly one end; here the
    // second start comes before the first has been answered.
    QSignalSpy over(core.get(), &CaptureCore::startFinished);
    core->start();
    core->start();
    ASSERT_TRUE(waitUntil([&over] { return over.size() == 2; })) << "each start is told when it is over";
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_TRUE(waitUntil([&log] { return log.frames() >= 3; }));
}

// ---- Start: the outcomes ----

TEST_F(CaptureCoreTest, WithoutAnyCameraStartGivesNoCameraAndSaysSo) {
    LogCapture logs(kCategory);
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
    EXPECT_FALSE(core->device());
    EXPECT_TRUE(logs.contains("No video capture device found")) << logs.messages().join('\n').toStdString();
}

TEST_F(CaptureCoreTest, StartUsesThePreferredCameraOfTheStoredSource) {
    discovery->setCameras({kPhone, kBuiltIn, kUsb});
    // The built-in camera is neither first in the discovery's list nor first in the core's order,
    // so only the stored preference can lead to it.
    settings->setPreferredCameraID("builtin");
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    EXPECT_EQ(core->status(), CaptureStatus::running());
    ASSERT_TRUE(core->device());
    EXPECT_EQ(core->device()->uniqueID, "builtin");
    std::vector<QString> order;
    for (const auto& camera : core->availableDevices()) order.push_back(camera.uniqueID);
    // The discovery gave phone, builtin, usb: the core sorts the list itself, with the phone last.
    EXPECT_EQ(order, (std::vector<QString>{"usb", "builtin", "phone"}));
}

TEST_F(CaptureCoreTest, IPhoneSourceWithoutPhoneFallsBackAndKeepsTheSetting) {
    discovery->setCameras({kBuiltIn, kUsb});
    settings->setCameraSource(CameraSource::iPhone);
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    ASSERT_TRUE(core->device());
    // The USB camera wins although the discovery lists the built-in one first.
    EXPECT_EQ(core->device()->uniqueID, "usb");
    // The fallback is not written back, so a phone that arrives later can still be taken for this
    // source.
    EXPECT_EQ(core->cameraSource(), CameraSource::iPhone);
}

TEST_F(CaptureCoreTest, ACameraWhoseNodeRefusesAccessGivesDenied) {
    CameraDevice node = kUsb;
    // Without a source description only the device path is left to open, and that is where the
    // access fake's refusal counts.
    node.sourceDescription.clear();
    node.devicePath = "/dev/video0";
    discovery->setCameras({node});
    auto core = makeCore(/*accessGranted=*/false);
    ASSERT_TRUE(startAndWait(*core));
    EXPECT_EQ(core->status(), CaptureStatus::denied());
}

TEST_F(CaptureCoreTest, AFailedConfigurationShowsTheReasonAndStopGoesIdle) {
    LogCapture logs(kCategory);
    CameraDevice broken = kUsb;
    // No GStreamer element has this name, so building the pipeline fails and the reason can be
    // recognised by the name in it.
    broken.sourceDescription = "orlunenosuchelement";
    discovery->setCameras({broken});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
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
    // A node that does not exist, with access granted by the fake: the pipeline can be built, and
    // the error comes only once it tries to open the device.
    missing.devicePath = "/dev/orlune-no-such-video";
    discovery->setCameras({missing});
    auto core = makeCore();
    QStringList changes;
    QObject::connect(core.get(), &CaptureCore::statusChanged,
                     [&changes](const CaptureStatus& status) { changes << describe(status); });
    core->start();
    // Waits for the status itself, because the failure follows running and the end of the start
    // would not be enough to see it.
    ASSERT_TRUE(waitUntil([&] { return core->status().kind() == CaptureStatus::Kind::failed; }, 10s));
    EXPECT_EQ(changes.mid(0, 2), (QStringList{"searching", "running"})) << "it ran before it failed";
    // Searching, running, failed: a failure reported twice would make four.
    EXPECT_EQ(changes.size(), 3) << changes.join(", ").toStdString();
    EXPECT_TRUE(core->status().message().contains("orlune-no-such-video")) << core->status().message().toStdString();
}

// ---- Switching ----

TEST_F(CaptureCoreTest, SelectSwitchesTheSessionAndRemembersTheCamera) {
    discovery->setCameras({kUsb, kPhone});
    auto core = makeCore();
    FrameLog log;
    auto subscription = core->frames().subscribe([&log](const CameraFrame& frame) { log.record(frame); });
    ASSERT_TRUE(startAndWait(*core));
    // A first frame from the USB camera makes sure the switch happens while frames are flowing.
    ASSERT_TRUE(waitUntil([&log] { return log.frames() >= 1; }));

    core->select(kPhone);
    // Read without running events: select() is expected to have finished the switch by the time it
    // returns.
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_EQ(core->preferredCameraID(), "phone");
    EXPECT_EQ(core->capabilities(), (CaptureCapabilities{640, 480, 30.0, false}));
    // The subscription was made before the switch, so it has to carry over to the new camera's
    // frames without being renewed.
    EXPECT_TRUE(waitUntil([&log] {
        std::lock_guard lock(log.mutex);
        return log.lastSize == cv::Size(640, 480);
    }));
}

TEST_F(CaptureCoreTest, SelectingTheCameraInUseChangesNothing) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    // Matches no camera, so a select() that stored its choice would replace it with "usb" and be
    // noticed.
    settings->setPreferredCameraID("something else");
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
    ASSERT_TRUE(startAndWait(*core));
    core->select(broken);
    EXPECT_EQ(core->status().kind(), CaptureStatus::Kind::failed);
    // The core does not go back to the USB camera that was running: device and preference both
    // name the one that failed.
    EXPECT_EQ(core->device()->uniqueID, "broken");
    EXPECT_EQ(core->preferredCameraID(), "broken");
    EXPECT_TRUE(logs.contains("Could not switch: " + core->status().message()));
}

TEST_F(CaptureCoreTest, UseIPhoneSelectsThePhoneAndStoresTheSource) {
    discovery->setCameras({kUsb, kPhone});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    // Puts another camera in the preference, so that "phone" below can only have been stored by
    // the switch.
    settings->setPreferredCameraID("usb");
    bool finished = false;
    core->use(CameraSource::iPhone, [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));
    EXPECT_EQ(core->cameraSource(), CameraSource::iPhone);
    EXPECT_EQ(core->device()->uniqueID, "phone");
    EXPECT_EQ(core->preferredCameraID(), "phone");
    EXPECT_EQ(core->status(), CaptureStatus::running());
}

TEST_F(CaptureCoreTest, UseOfTheSourceAlreadyInUseDoesNothingOnlyWhenItIsAlsoStored) {
    discovery->setCameras({kPhone});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));  // source "mac", but the only camera is a phone
    ASSERT_EQ(core->device()->uniqueID, "phone");
    // Something to clear: the empty preference expected below would prove nothing if it had been
    // empty all along.
    settings->setPreferredCameraID("phone");

    bool finished = false;
    // The stored source is still "mac": store it, clear the preference.
    core->use(CameraSource::iPhone, [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));
    EXPECT_EQ(core->cameraSource(), CameraSource::iPhone);
    EXPECT_EQ(core->preferredCameraID(), "");  // the phone was in use already: select() did nothing

    // The source is now both stored and in use, so this value must survive the next use(), which
    // the previous one would have cleared.
    settings->setPreferredCameraID("kept");
    QSignalSpy statusChanges(core.get(), &CaptureCore::statusChanged);
    core->use(CameraSource::iPhone);
    EXPECT_EQ(core->preferredCameraID(), "kept");
    EXPECT_EQ(statusChanges.count(), 0);
}

TEST_F(CaptureCoreTest, UseMacWithoutAMacCameraGivesNoCameraAtOnce) {
    LogCapture logs(kCategory);
    discovery->setCameras({kPhone});
    settings->setCameraSource(CameraSource::iPhone);
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    bool finished = false;
    // start() falls back to any camera when the source has none, but use() does not: with only a
    // phone listed, asking for mac ends in noCamera.
    core->use(CameraSource::mac, [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
    EXPECT_TRUE(logs.contains("No camera available for source mac"));
}

TEST_F(CaptureCoreTest, UseIPhoneWaitsForAPhoneThenGivesUp) {
    LogCapture logs(kCategory);
    discovery->setCameras({kUsb});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    bool finished = false;
    core->use(CameraSource::iPhone, [&finished] { finished = true; });
    // Checked before any event runs, so the search has to be announced inside use() itself, while
    // the callback is still to come.
    EXPECT_EQ(core->status(), CaptureStatus::searching());
    EXPECT_FALSE(finished);
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
    EXPECT_TRUE(logs.contains("No camera available for source iPhone"));
    // Giving up changes the status only; the device still names the camera chosen before.
    EXPECT_EQ(core->device()->uniqueID, "usb");
}

TEST_F(CaptureCoreTest, UseIPhoneSelectsAPhoneThatArrivesWhileWaiting) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    bool finished = false;
    // Counted from after the start. The phone is missing when use() is called and is added from
    // inside a signal, so it is found only if the search keeps listing again.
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
    // Lets the configuration thread work through both requests first; otherwise a second observer
    // could be installed after the count was read.
    ASSERT_TRUE(settle(*core));
    EXPECT_EQ(discovery->watchCalls.load(), 1);
}

TEST_F(CaptureCoreTest, AnArrivingPhoneIsAnnouncedAndUsedOnlyForTheIPhoneSource) {
    // Each source gets a core of its own over the same fakes, so the camera list is put back to
    // the USB camera alone before each round. With the iPhone source that start falls back to it.
    for (const CameraSource source : kAllCameraSources) {
        settings->setCameraSource(source);
        discovery->setCameras({kUsb});
        auto core = makeCore();
        ASSERT_TRUE(startAndWait(*core));
        core->watchForDeviceChanges();
        // The watch has to be in place before announceChange(), or the announcement would have no
        // observer to reach.
        ASSERT_TRUE(settle(*core));

        discovery->setCameras({kUsb, kPhone});
        discovery->announceChange();
        ASSERT_TRUE(waitUntil([&] { return core->arrivedPhone() == std::optional<QString>("Office iPhone Camera"); }));
        EXPECT_TRUE(core->hasContinuityCamera());
        // For the mac source there is no change to wait for, so a switch made by mistake is given
        // time to happen before the device is checked.
        waitUntil([] { return false; }, 30ms);
        EXPECT_EQ(core->device()->uniqueID, source == CameraSource::iPhone ? "phone" : "usb") << static_cast<int>(source);

        discovery->setCameras({kUsb});
        discovery->announceChange();
        EXPECT_TRUE(waitUntil([&] { return core->arrivedPhone() == std::nullopt; }));
    }
}

TEST_F(CaptureCoreTest, LosingTheCameraInUseSwitchesToTheBestRemainingOne) {
    discovery->setCameras({kUsb, kBuiltIn, kPhone});
    auto core = makeCore();
    ASSERT_TRUE(startAndWait(*core));
    core->watchForDeviceChanges();
    ASSERT_TRUE(settle(*core));
    ASSERT_EQ(core->device()->uniqueID, "usb");

    // The stored source is mac, so of the two left the built-in camera is taken and the phone
    // passed over.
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
    ASSERT_TRUE(startAndWait(*core));
    core->watchForDeviceChanges();
    ASSERT_TRUE(settle(*core));
    discovery->setCameras({});
    discovery->announceChange();
    ASSERT_TRUE(settle(*core));
    waitUntil([] { return false; }, 50ms);
    // A loss that is announced leaves the status and the device alone and empties only the list,
    // whereas refreshDevices() on an empty list gives noCamera, as the next test shows.
    EXPECT_EQ(core->status(), CaptureStatus::running());
    EXPECT_EQ(core->device()->uniqueID, "usb");
    EXPECT_TRUE(core->availableDevices().empty());
}

TEST_F(CaptureCoreTest, RefreshingWithNoCameraGivesNoCameraElseKeepsTheStatus) {
    discovery->setCameras({kUsb});
    auto core = makeCore();
    core->refreshDevices();
    ASSERT_TRUE(settle(*core));
    // Kept means restored: a refresh goes through searching and then returns to the earlier
    // status, as the "refresh twice" row below spells out.
    EXPECT_EQ(core->status(), CaptureStatus::idle());
    discovery->setCameras({});
    core->refreshDevices();
    ASSERT_TRUE(settle(*core));
    EXPECT_EQ(core->status(), CaptureStatus::noCamera());
}

// ---- Calls that come while the cameras are being listed ----

// The cameras answer on the main thread later; meanwhile each call that
// decides the status takes over from the earlier ones, and the status goes
// through the changes it would go through if they had answered at once.
TEST_F(CaptureCoreTest, CallsMadeBeforeTheCamerasAnswerKeepTheOrderOfStatusChanges) {
    const auto start = [](CaptureCore& core) { core.start(); };
    const auto stop = [](CaptureCore& core) { core.stop(); };
    const auto refresh = [](CaptureCore& core) { core.refreshDevices(); };
    // The calls of a row are made back to back and changes is the complete list of statuses
    // expected. For start then stop, start gives "searching" and stop gives "idle"; the camera's
    // later answer must add nothing.
    struct Row {
        const char* name;
        std::vector<CameraDevice> cameras;
        std::vector<std::function<void(CaptureCore&)>> calls;
        QStringList changes;
    };
    const std::vector<Row> rows{
        {"start", {kUsb}, {start}, {"searching", "running"}},
        {"start without a camera", {}, {start}, {"searching", "noCamera"}},
        {"start, then stop before the answer", {kUsb}, {start, stop}, {"searching", "idle"}},
        {"start twice", {kUsb}, {start, start}, {"searching", "running"}},
        {"refresh, then start (a rescan)", {kUsb}, {refresh, start}, {"searching", "running"}},
        {"start, then refresh", {kUsb}, {start, refresh}, {"searching", "running"}},
        {"refresh twice", {kUsb}, {refresh, refresh}, {"searching", "idle"}},
        {"refresh without a camera", {}, {refresh}, {"searching", "noCamera"}},
    };
    for (const Row& row : rows) {
        discovery->setCameras(row.cameras);
        auto core = makeCore();
        QStringList changes;
        QObject::connect(core.get(), &CaptureCore::statusChanged,
                         [&changes](const CaptureStatus& status) { changes << describe(status); });
        for (const auto& call : row.calls) call(*core);
        // No events run between the calls, so no answer is delivered before the last of them.
        // Answers come in order, so when settle's own arrives, those of the row have been dealt
        // with.
        ASSERT_TRUE(settle(*core)) << row.name;
        EXPECT_EQ(changes, row.changes) << row.name;
        // Only a row that ends in running may have a device: "refresh twice" lists a camera but
        // chooses none.
        EXPECT_EQ(core->device().has_value(), row.changes.endsWith("running")) << row.name;
    }
}

// ---- A slow consumer ----

TEST_F(CaptureCoreTest, ASlowMainThreadConsumerLosesFramesNotMemory) {
    // Frames come either in the pipeline's own buffers or, when copied, from
    // the pool: a consumer that falls behind must hold few of either.
    FrameBufferPool& pool = FrameBufferPool::instance();
    // The pool and the pipeline's counter are shared by the whole process, so the limits below
    // apply to the rise above what was already in use: 2 before and a peak of 5 count as 3.
    const std::size_t inUseBefore = pool.buffersInUse();
    pool.resetPeak();
    const std::size_t heldBefore = GstCameraPipeline::framesHeld();
    GstCameraPipeline::resetPeakFramesHeld();
    // At four bytes a pixel, one 1280x720 frame takes 3,686,400 bytes, so a backlog of twenty
    // would hold over 70 MB.
    discovery->setCameras({liveTestCamera("hd", "HD Camera", 1280, 720)});
    auto core = makeCore();
    LatestFrameSlot slot;
    slot.follow(core->frames());
    std::atomic<int> delivered = 0;
    // Counts deliveries independently of the slot, so frames the slot drops are still included.
    auto counter = core->frames().subscribe([&delivered](const CameraFrame&) { ++delivered; });
    int consumed = 0;
    QObject::connect(&slot, &LatestFrameSlot::frameReady, [&consumed](const CameraFrame&) {
        ++consumed;
        QThread::msleep(100);  // a consumer three times slower than the camera
    });

    core->start();
    // A second at 30 frames per second; far longer allowed for a busy machine.
    ASSERT_TRUE(waitUntil([&delivered] { return delivered >= 30; }, 10s));
    core->stop();

    // In the second that 30 frames take, a consumer that sleeps 100 ms for each can handle about
    // ten; the others must be dropped, not queued.
    EXPECT_LT(consumed, delivered.load());
    // The frame in the slot, the one being consumed, the one being handed on.
    EXPECT_LE(pool.peakInUse() - inUseBefore, 4u);
    // The three frames named above plus one to spare; a queue of the unconsumed frames would go
    // far beyond four.
    EXPECT_LE(GstCameraPipeline::peakFramesHeld() - heldBefore, 4u);
    // Without this the limit above would also hold if the counter never moved, and the test would
    // measure nothing.
    EXPECT_GT(GstCameraPipeline::peakFramesHeld(), heldBefore) << "frames no longer come in the pipeline's buffers";
}

}  // namespace
