#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "camera/devices/test_microphone.h"
#include "camera/stream/audio_sample_slot.h"
#include "camera/stream/capture_core.h"
#include "camera/stream/log_capture.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kWorkLimit = 20s;
const QString kTone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440");

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWorkLimit) {
    return spinUntil(condition, limit);
}

int countOf(const QStringList& messages, const QString& start) {
    int count = 0;
    for (const QString& message : messages) count += message.startsWith(start) ? 1 : 0;
    return count;
}

// A capture core over the live test camera, with a microphone as each test
// sets it. No sound server is reachable, wherever the tests run.
class MicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true");
        qunsetenv(TestMicrophone::kEnvironmentVariable);
        qputenv("PULSE_SERVER", "unix:/nonexistent/orlune-test-sound-server");
    }
    void TearDown() override {
        if (core) core->stop();
        core.reset();
        qunsetenv(TestMicrophone::kEnvironmentVariable);
    }

    void startCore() {
        CaptureCore::Dependencies dependencies;
        dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
        if (!core) core = std::make_unique<CaptureCore>(std::move(dependencies));
        frames = core->frames().subscribe([seen = framesSeen](const CameraFrame&) { ++*seen; });
        core->start();
        // A camera that does not start fails at once, with the reason.
        waitUntil([this] { return core->status() != CaptureStatus::searching(); });
        ASSERT_TRUE(core->status().isRunning()) << describe(core->status()).toStdString();
    }

    bool waitForFrames(int count) {
        const int target = framesSeen->load() + count;
        return waitUntil([this, target] { return framesSeen->load() >= target; });
    }

    std::unique_ptr<CaptureCore> core;
    std::shared_ptr<std::atomic<int>> framesSeen = std::make_shared<std::atomic<int>>(0);
    FrameSubscription frames;
};

TEST_F(MicrophoneTest, TheTestMicrophoneFlowsOnTheFramesClockWhileTheCameraRuns) {
    qputenv(TestMicrophone::kEnvironmentVariable, kTone.toUtf8());
    struct Arrival {
        AudioSampleBuffer buffer;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex;
    std::vector<Arrival> arrivals;
    const std::chrono::steady_clock::time_point starting = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(startCore());
    auto listener = core->audioSamples().subscribe([&](const AudioSampleBuffer& buffer) {
        const std::lock_guard lock(mutex);
        arrivals.push_back({buffer, std::chrono::steady_clock::now()});
    });
    QSignalSpy hasAudio(core.get(), &CaptureCore::hasAudioChanged);
    ASSERT_TRUE(waitUntil([this] { return core->hasAudio(); }));
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return arrivals.size() >= 20;
    }));
    EXPECT_EQ(hasAudio.count(), 1);
    EXPECT_TRUE(core->status().isRunning());

    core->stop();
    EXPECT_FALSE(core->hasAudio()) << "a stopped camera has no sound";
    listener.reset();

    const std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        const AudioSampleBuffer& buffer = arrivals[i].buffer;
        ASSERT_TRUE(buffer.isValid());
        EXPECT_EQ(buffer.sampleRate, 48000);
        EXPECT_TRUE(buffer.channels == 1 || buffer.channels == 2) << buffer.channels;
        EXPECT_EQ(buffer.format, AudioBuffer::SampleFormat::float32);
        // Stamped on the frames' clock when it was captured: after the
        // camera was started, before it arrived.
        EXPECT_GE(buffer.capturedAt, starting);
        EXPECT_LE(buffer.capturedAt, arrivals[i].at);
        if (i == 0) continue;
        // One buffer follows on from the one before it.
        const AudioSampleBuffer& before = arrivals[i - 1].buffer;
        const auto expected = before.capturedAt + std::chrono::microseconds(
                                                      std::int64_t(before.frameCount()) * 1'000'000 / before.sampleRate);
        EXPECT_LT(std::chrono::abs(buffer.capturedAt - expected), 15ms) << "buffer " << i;
    }
}

// The camera started with the launch keeps its microphone closed while its
// first picture is being prepared: it opens once the picture is shown, or,
// when no picture is ever shown, once the start's lease ends; the camera's
// sound then flows as for any start.
TEST_F(MicrophoneTest, ACameraStartedAheadOpensItsMicrophoneOnceItsPictureIsShown) {
    struct Case {
        const char* what;
        std::chrono::milliseconds lease;
        bool pictureShown;
    };
    for (const Case& test : {Case{"the picture is shown", 60s, true}, Case{"no picture, the lease ends", 1500ms, false}}) {
        SCOPED_TRACE(test.what);
        qputenv(TestMicrophone::kEnvironmentVariable, kTone.toUtf8());
        core.reset();
        CaptureCore::Dependencies dependencies;
        dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
        core = std::make_unique<CaptureCore>(std::move(dependencies));
        std::atomic<int> buffers = 0;
        auto listener = core->audioSamples().subscribe([&buffers](const AudioSampleBuffer&) { ++buffers; });
        core->prepare();
        QSignalSpy waitOver(core.get(), &CaptureCore::aheadPictureWaitOver);
        core->startAhead(test.lease);
        core->start();  // the camera tab takes the start over
        ASSERT_TRUE(waitUntil([this] { return core->status().isRunning(); }));
        if (test.pictureShown) {
            waitUntil([] { return false; }, 300ms);  // time enough for sound to come, were it let
            EXPECT_EQ(buffers.load(), 0);
            EXPECT_FALSE(core->hasAudio());
            core->pictureShown();
        }
        ASSERT_TRUE(waitUntil([this] { return core->hasAudio(); }));
        EXPECT_GT(buffers.load(), 0);
        EXPECT_TRUE(core->status().isRunning());
        EXPECT_EQ(waitOver.count(), 1);  // what else waited for the picture is let go too, once

        // A later start of its own opens the microphone with the camera, as ever.
        core->stop();
        EXPECT_FALSE(core->hasAudio());
        core->start();
        ASSERT_TRUE(waitUntil([this] { return core->hasAudio(); }));
        core->stop();
    }
}

// Whatever is wrong with the microphone, the camera runs, silently, and the
// reason is logged once, however often the camera starts.
TEST_F(MicrophoneTest, AMissingOrBrokenMicrophoneNeverStopsTheCamera) {
    const struct {
        const char* name;
        const char* description;  // nullptr: the default microphone, of which there is none
    } rows[] = {
        {"no microphone and no sound server", nullptr},
        {"a description that does not parse", "nosuchsource-orlune ! fakesink"},
        {"a source that cannot reach the sound server", "pulsesrc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.description)
            qputenv(TestMicrophone::kEnvironmentVariable, row.description);
        else
            qunsetenv(TestMicrophone::kEnvironmentVariable);
        core.reset();
        LogCapture log(QStringLiteral("com.renholt.tamsel.capture"));
        std::atomic<int> buffers = 0;
        for (int start = 0; start < 2; ++start) {
            ASSERT_NO_FATAL_FAILURE(startCore());
            QSignalSpy hasAudio(core.get(), &CaptureCore::hasAudioChanged);
            auto listener = core->audioSamples().subscribe([&buffers](const AudioSampleBuffer&) { ++buffers; });
            ASSERT_TRUE(waitForFrames(15));
            ASSERT_TRUE(waitUntil([&log] { return countOf(log.messages(), QStringLiteral("Recording without sound")) > 0; }));
            EXPECT_TRUE(core->status().isRunning());
            EXPECT_FALSE(core->hasAudio());
            EXPECT_EQ(hasAudio.count(), 0);
            core->stop();
        }
        EXPECT_EQ(buffers.load(), 0);
        EXPECT_EQ(countOf(log.messages(), QStringLiteral("Recording without sound")), 1) << log.messages().join(u'\n').toStdString();
    }
}

TEST(AudioSampleSlotTest, AStalledMainThreadKeepsTheNewestSoundInOrderAndCountsTheRest) {
    AudioSampleSlot slot(10);
    AudioSampleStream stream;
    slot.follow(stream);
    std::vector<int> handedOut;
    QObject::connect(&slot, &AudioSampleSlot::bufferReady, [&handedOut](const AudioSampleBuffer& buffer) {
        handedOut.push_back(buffer.channels);  // the buffer's number
    });
    // The main thread runs no events while the microphone delivers 25 buffers.
    std::thread microphone([&stream] {
        for (int number = 1; number <= 25; ++number) {
            AudioSampleBuffer buffer;
            buffer.channels = number;
            stream.publish(buffer);
        }
    });
    microphone.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOut, (std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(slot.takeDropped(), 15u);
    EXPECT_EQ(slot.takeDropped(), 0u);
}

}  // namespace
