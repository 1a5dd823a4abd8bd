/*
 * Builds the camera tab for a test in dependency order: time scale, capture core, then the
 * controls and the screen that refers to them all. The options choose between hand-listed cameras
 * and the test camera, and between fake controls and a real coordinator. The destructor takes the
 * screen down first and then stops the capture.
 */
#include "camera_tab_rig.h"

#include "camera/capture_coordinator.h"
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/devices/test_camera.h"
#include "library/photo_library.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_photos_backend.h"

CameraTabRig::CameraTabRig(const Options& options) {
    // Tests whether a scale was given, not its value: 0 still sets the instant scale, and only
    // nullopt leaves the process's own.
    if (options.timeScale) timeScale.emplace(*options.timeScale);
    switch (options.cameras) {
    case Cameras::listedByHand: {
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>();
        dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
        capture = std::make_unique<CaptureCore>(std::move(dependencies));
        break;
    }
    case Cameras::testCamera:
        // The capture core reads the variable when it is made.
        qputenv(TestCamera::kEnvironmentVariable, options.testCamera);
        capture = std::make_unique<CaptureCore>();
        // Unset at once, so that a capture core made later in the same process does not get the
        // test camera too.
        qunsetenv(TestCamera::kEnvironmentVariable);
        break;
    }
    switch (options.controls) {
    case Controls::fake:
        screen = std::make_unique<OrluneScreen>(*capture, state, profiles, controls, gallery, preferences, commands,
                                                WindowSession::x11);
        break;
    case Controls::coordinator: {
        CaptureCoordinator::Options coordinatorOptions;
        coordinatorOptions.sounds = std::make_shared<FakeEventSounds>();
        // Each object is handed a reference to the one before, so backend, library and coordinator
        // must be made in this order.
        photosBackend = std::make_unique<FakePhotosBackend>();
        library = std::make_unique<PhotoLibrary>(*photosBackend);
        coordinator = std::make_unique<CaptureCoordinator>(*capture, state, profiles, *library, coordinatorOptions);
        screen = std::make_unique<OrluneScreen>(*capture, state, profiles, *coordinator, gallery, preferences,
                                                commands, WindowSession::x11);
        break;
    }
    }
    QObject::connect(screen.get(), &OrluneScreen::showLibraryRequested, [this] { ++libraryRequests; });
}

CameraTabRig::~CameraTabRig() {
    // The screen goes while everything it refers to is still alive.
    screen.reset();
    capture->stop();
}
