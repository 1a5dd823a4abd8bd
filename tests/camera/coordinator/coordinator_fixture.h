#pragma once

#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "library/photo_library.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_photos_backend.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// A coordinator over the test camera (a live GStreamer ball pattern), a fake
// photo library that grants access, fresh profiles in the test's own HOME and
// sounds that are only recorded.
//
// Nothing here waits on the clock for a fixed time. Waits end when their
// condition holds; the limits only bound a test that fails, and are generous
// because the camera, the encoders and the library do real work on a machine
// that may be busy. Product delays (the countdown, the flash, the feedback)
// pass through the TimeScale: a test that needs them short scales them down.
class CoordinatorFixture : public ::testing::Test {
protected:
    // How long real work (a camera frame, an encoder, the library) may take
    // before a wait gives up.
    static constexpr std::chrono::milliseconds kWorkLimit{20000};
    // How long the camera may be looked for: the first look of a process
    // sets GStreamer up.
    static constexpr std::chrono::milliseconds kStartLimit{40000};

    void SetUp() override;
    // The GStreamer source the test camera runs: a moving ball unless a test says otherwise.
    virtual QString cameraDescription() const;
    void TearDown() override;

    // Builds the coordinator; tests that need other options call it themselves.
    void makeCoordinator(CaptureCoordinator::Options options = {});
    // Starts the test camera and waits for its first frame; a camera that
    // does not start is a fatal failure (ASSERT_NO_FATAL_FAILURE in a test body).
    void startCamera();

    // Runs the event loop until `condition` holds; false when the limit was reached.
    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWorkLimit);
    // Runs the events already queued and the ones they queue in turn, so that
    // whatever a press set off on the main thread has happened: for checking
    // that nothing follows.
    static void settle();
    // Runs the event loop while a product delay lasts at the current time
    // scale, then settles: for checking that nothing follows a delay.
    static void waitOutDelay(std::chrono::milliseconds productDelay);
    // Waits until the camera has sent `count` more frames and the main thread
    // has taken them.
    bool waitForCameraFrames(int count);

    // Capture files in the output folder with this extension ("heic", "mov", …).
    static QStringList captureFiles(const QString& extension);
    // The current profile's counters as stored in profiles.json.
    qint64 storedCount(const char* key) const;

    // Waits until a capture has been stored and the coordinator is idle again.
    bool waitForStoredCapture(std::chrono::milliseconds limit = kWorkLimit);

    FakePhotosBackend backend;
    std::unique_ptr<PhotoLibrary> library;
    std::unique_ptr<OrluneState> state;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<CaptureCore> capture;
    std::shared_ptr<FakeEventSounds> sounds = std::make_shared<FakeEventSounds>();
    std::unique_ptr<CaptureCoordinator> coordinator;
    int hookCalls = 0;

private:
    std::shared_ptr<std::atomic<int>> framesSeen_ = std::make_shared<std::atomic<int>>(0);
    FrameSubscription frameCounter_;
};
