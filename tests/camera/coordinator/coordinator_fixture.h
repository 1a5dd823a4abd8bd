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
class CoordinatorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // The GStreamer source the test camera runs: a moving ball unless a test says otherwise.
    virtual QString cameraDescription() const;
    void TearDown() override;

    // Builds the coordinator; tests that need other options call it themselves.
    void makeCoordinator(CaptureCoordinator::Options options = {});
    // Starts the test camera and waits for its first frame.
    void startCamera();

    // Runs the event loop until `condition` holds; false when the time ran out.
    static bool waitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Runs the event loop for this long.
    static void runFor(std::chrono::milliseconds duration);

    // Capture files in the output folder with this extension ("heic", "mov", …).
    static QStringList captureFiles(const QString& extension);
    // The current profile's counters as stored in profiles.json.
    qint64 storedCount(const char* key) const;

    // Waits until a capture has been stored and the coordinator is idle again.
    bool waitForStoredCapture(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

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
