#pragma once

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_photos_backend.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <memory>
#include <string>

class CaptureCore;
class CaptureCoordinator;
class OrluneScreen;
class OrluneWindow;
class Viewfinder;

// The camera tab with the models the application gives it (its capture core,
// coordinator and models), on the camera named by the test-camera variable,
// for benchmarks that run it as the application does. Needs a QApplication.
class CameraTabHarness {
public:
    CameraTabHarness();
    ~CameraTabHarness();
    CameraTabHarness(const CameraTabHarness&) = delete;
    CameraTabHarness& operator=(const CameraTabHarness&) = delete;

    // Shows the tab as the application's window shows it (the same window at
    // the size the application opens it on this screen, with a menu bar above
    // the tab) and waits up to 20 s for the first picture. Returns the
    // viewfinder showing it, or null when none came.
    Viewfinder* showAndWaitForPicture();
    // Hides the window; the tab stops its camera.
    void hide();

    OrluneScreen& screen() { return *screen_; }
    const OrluneScreen& screen() const { return *screen_; }
    CaptureCore& capture() { return *capture_; }
    CaptureCoordinator& coordinator() { return *coordinator_; }
    OrluneState& state() { return state_; }

private:
    FakePhotosBackend backend_;
    PhotoLibrary library_{backend_};
    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    AppCommands commands_;
    OrluneState state_;
    ProfileStore profiles_;
    Gallery gallery_;
    std::shared_ptr<FakeEventSounds> sounds_ = std::make_shared<FakeEventSounds>();
    std::unique_ptr<CaptureCore> capture_;
    std::unique_ptr<CaptureCoordinator> coordinator_;
    std::unique_ptr<OrluneWindow> window_;
    OrluneScreen* screen_ = nullptr;  // the window's central widget
};

// Before the QApplication: gives the process `home` as its home (the tab's
// profiles, settings and captures go there), `camera` as the test camera and
// Qt's X11 platform. False, with a message naming `program`, without an X server.
bool prepareTabEnvironment(const QTemporaryDir& home, const char* camera, const char* program);

// Runs the event loop for `seconds`.
void runEventLoopFor(double seconds);

// Resident memory of a process ("self" or a process id), in MiB.
double residentMiBOf(const std::string& pid);
