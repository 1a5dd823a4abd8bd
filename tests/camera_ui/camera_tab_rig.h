#pragma once

#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/stream/capture_core.h"
#include "camera_ui/orlune_screen.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "fake_capture_controls.h"
#include "library/gallery.h"
#include "platform/desktop_color_scheme.h"
#include "support/fakes/fake_camera_discovery.h"

#include <QDBusConnection>

#include <memory>

// A camera tab over a capture core whose cameras the test lists, connects and
// disconnects by hand, with every model it needs. Time runs instantly unless
// a test scales it otherwise; a fixture derives from it and places the tab.
struct CameraTabRig {
    CameraTabRig() {
        CaptureCore::Dependencies dependencies;
        dependencies.discovery = discovery;
        dependencies.access = std::make_shared<FakeDeviceAccess>();
        dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
        capture = std::make_unique<CaptureCore>(std::move(dependencies));
        screen = std::make_unique<OrluneScreen>(*capture, state, profiles, controls, gallery, preferences, commands);
    }
    ~CameraTabRig() {
        screen.reset();
        capture->stop();
    }
    CameraTabRig(const CameraTabRig&) = delete;
    CameraTabRig& operator=(const CameraTabRig&) = delete;

    ScopedTimeScale instant{0};  // a 5 s notice ends on the next turn of the event loop
    std::shared_ptr<FakeCameraDiscovery> discovery = std::make_shared<FakeCameraDiscovery>();
    DesktopColorScheme desktop{QDBusConnection(QStringLiteral("no bus"))};
    AppPreferences preferences{desktop};
    AppCommands commands;
    OrluneState state;
    ProfileStore profiles;
    FakeCaptureControls controls;
    Gallery gallery;
    std::unique_ptr<CaptureCore> capture;
    std::unique_ptr<OrluneScreen> screen;
};
