#pragma once

#include "camera/stream/capture_core.h"
#include "camera_ui/orlune_screen.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "fake_capture_controls.h"
#include "library/gallery.h"
#include "support/fakes/fake_camera_discovery.h"

#include <QByteArray>

#include <memory>
#include <optional>

class CaptureCoordinator;
class FakePhotosBackend;
class PhotoLibrary;

// The camera tab with every model it needs, made one way for every test of
// it. By default its cameras are the ones the test lists, connects and
// disconnects by hand (`discovery`), its shutter drives `controls`, and time
// runs instantly; a test asks for the test camera, the real coordinator or
// real time through Options. A fixture derives from it and places the tab.
struct CameraTabRig {
    // Where the tab's cameras come from.
    enum class Cameras {
        listedByHand,  // `discovery`, empty until the test lists cameras
        testCamera,    // the real discovery, offering the test camera showing `testCamera`
    };
    // What the shutter, the well and the notices drive.
    enum class Controls {
        fake,         // `controls`, which records the actions and takes the values to show
        coordinator,  // a real `coordinator`, storing into `library` over a fake photos backend
    };
    struct Options {
        Cameras cameras = Cameras::listedByHand;
        QByteArray testCamera = "videotestsrc is-live=true pattern=ball";
        Controls controls = Controls::fake;
        // The time scale while the rig lives: instant (a 5 s notice ends on the
        // next turn of the event loop); none leaves the process's own.
        std::optional<double> timeScale = 0;
    };

    CameraTabRig() : CameraTabRig(Options{}) {}
    explicit CameraTabRig(const Options& options);
    ~CameraTabRig();
    CameraTabRig(const CameraTabRig&) = delete;
    CameraTabRig& operator=(const CameraTabRig&) = delete;

    std::optional<ScopedTimeScale> timeScale;
    std::shared_ptr<FakeCameraDiscovery> discovery = std::make_shared<FakeCameraDiscovery>();
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    OrluneState state;
    ProfileStore profiles;
    FakeCaptureControls controls;
    Gallery gallery;
    std::unique_ptr<CaptureCore> capture;
    // Only with Controls::coordinator.
    std::unique_ptr<FakePhotosBackend> photosBackend;
    std::unique_ptr<PhotoLibrary> library;
    std::unique_ptr<CaptureCoordinator> coordinator;
    std::unique_ptr<OrluneScreen> screen;
    int libraryRequests = 0;  // how often the tab asked for the gallery
};
