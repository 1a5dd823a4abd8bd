#pragma once

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "screen/screen_recorder.h"
#include "screen_ui/desktop_hygiene.h"
#include "screen_ui/screen_tab_controller.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_process_runner.h"
#include "support/fakes/fake_region_picker.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/screen/fake_screen_stream.h"
#include "support/spin_until.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// The screen tab's models, a recorder over a fake screen (the toolkit's
// screens, no windows) whose stream the test drives, a tidying object over a
// recording runner on an Xfce desktop, and a controller over a fake region
// picker. Time runs at a hundredth of real time unless a test scales it
// otherwise.
struct ScreenTabRig {
    ScreenTabRig() {
        QDir().mkpath(CaptureFileNaming::outputDirectory());
        photos.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::denied;
        // As the application does with its one tidying object.
        hygiene.restoreAround(recorder);
        makeController();
    }

    void makeController() {
        controller.reset();
        auto fake = std::make_unique<FakeRegionPicker>();
        picker = fake.get();
        controller = std::make_unique<ScreenTabController>(
            ScreenTabController::Models{recorder, gallery, library, state, thumbnails, profiles, preferences, hygiene},
            std::move(fake));
        QObject::connect(controller.get(), &ScreenTabController::recordingStored, [this] { ++publications; });
    }

    // Until the start or stop is done, and the desktop commands it asked for have run.
    void settle() {
        ASSERT_TRUE(spinUntil([this] { return !controller->isBusy() && !hygiene.isBusy(); }, std::chrono::seconds(30)));
    }

    // Starts a recording through the tab and gives it half a second of pictures.
    void record() {
        controller->toggle();
        settle();
        ASSERT_TRUE(recorder.isRecording()) << controller->message().value_or(QString()).toStdString();
        streams->pushFrames(15, 30);
        clock.advance(std::chrono::milliseconds(500));
    }

    // A movie file in the captures folder, named as the gallery lists them.
    CapturedAsset writeMovie(const QString& name = QStringLiteral("Orlune-1700000000.mov")) const {
        const QString folder = CaptureFileNaming::outputDirectory();
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(2048, 'm'));
        file.close();
        return CapturedAsset::make(file.fileName(), CapturedAsset::Kind::movie, CaptureMode::video);
    }

    ScopedTimeScale scale{0.01};
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    OrluneState state;
    ProfileStore profiles;
    FakePhotosBackend photos;
    PhotoLibrary library{photos};
    Gallery gallery;
    ThumbnailCache thumbnails;
    std::shared_ptr<FakeScreenCaptureService> screens = std::make_shared<FakeScreenCaptureService>();
    FakeClock clock;
    FakeScreenStreamSource* streams = nullptr;
    bool wayland = false;
    ScreenRecorder recorder{*screens,
                            [this] {
                                auto source = std::make_unique<FakeScreenStreamSource>();
                                streams = source.get();
                                return source;
                            }(),
                            [this] {
        ScreenRecorder::Hooks hooks;
        hooks.clock = &clock;
        hooks.pointer = [] { return std::optional<QPoint>(QPoint(10, 10)); };
        hooks.isWaylandSession = [this] { return wayland; };
        hooks.frameRate = 30;
        return hooks;
    }()};
    FakeProcessRunner runner;
    DesktopHygiene hygiene{runner, DesktopHygiene::defaultStateFile(), "XFCE"};
    FakeRegionPicker* picker = nullptr;
    int publications = 0;
    std::unique_ptr<ScreenTabController> controller;
};
