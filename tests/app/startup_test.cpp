// Start-up with the camera made ready beside the window: the boot trace keeps
// the order of its steps and marks the first camera frame shown once, without
// loading the movie and HEIF codecs, the text reader, the calendar and sound
// libraries or the vision module; the first picture is drawn without the
// network, the sound stack, FFmpeg or SQLite; Qt Network is opened by the first request,
// from a module beside the program; and a camera that fails once the window
// exists shows its failure there.
#include "app/orlune_window.h"
#include "app/root_view.h"
#include "camera/devices/test_camera.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "core/boot_trace.h"
#include "shell_models.h"
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/private_session_bus.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// The application itself, on a bus of its own, with the introduction already
// done, so the camera tab is what the window shows.
class StartUp : public ::testing::Test {
protected:
    // Starts it with the test camera made of `testCamera`.
    void launch(const QString& testCamera) {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(writeLaunchSettings(config_.path(), {{"hasOnboarded", true}}));
        QProcessEnvironment environment = LaunchedApp::testEnvironment(QStringLiteral("offscreen"), bus_.address());
        environment.insert(QString::fromLatin1(TestCamera::kEnvironmentVariable), testCamera);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        app_.emplace(std::move(environment));
        ASSERT_TRUE(app_->start());
    }

    QTemporaryDir config_;
    PrivateSessionBus bus_;
    std::optional<LaunchedApp> app_;
};

// Where `prefix` first starts a line; -1 when none does.
qsizetype lineStarting(const QStringList& lines, const QString& prefix) {
    for (qsizetype index = 0; index < lines.size(); ++index)
        if (lines.at(index).startsWith(prefix)) return index;
    return -1;
}

TEST_F(StartUp, TheStepsKeepTheirOrderAndTheFirstCameraFrameShownIsMarkedOnce) {
    launch(QStringLiteral("videotestsrc is-live=true pattern=ball"));
    ASSERT_TRUE(app_->waitForBootLine(QStringLiteral("first camera frame shown"), 20s));
    // Frames go on being painted; the mark is the first one's alone.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(500), [this] {
        return app_->bootLines().count(QStringLiteral("first camera frame shown")) > 1;
    }));
    const QStringList lines = app_->bootLines();

    const QStringList steps{QStringLiteral("=== Orlune launch ==="),
                            QStringLiteral("creating CaptureCore"),
                            QStringLiteral("creating OrluneState"),
                            QStringLiteral("creating ProfileStore"),
                            QStringLiteral("creating PhotoLibrary"),
                            QStringLiteral("wiring state objects"),
                            QStringLiteral("menu bar item installed"),
                            QStringLiteral("App.init finished"),
                            QStringLiteral("WindowGroup content building"),
                            QStringLiteral("window shown"),
                            QStringLiteral("OrluneScreen: starting capture"),
                            QStringLiteral("OrluneScreen: capture status running"),
                            QStringLiteral("first camera frame shown")};
    qsizetype previous = -1;
    for (const QString& step : steps) {
        const qsizetype at = lineStarting(lines, step);
        ASSERT_GT(at, previous) << step.toStdString() << " is missing or out of order:\n"
                                << lines.join('\n').toStdString();
        previous = at;
    }
    // The camera's preparation runs beside the models: the profile store's
    // own lines still follow its step directly.
    const qsizetype store = lines.indexOf(QStringLiteral("creating ProfileStore"));
    EXPECT_TRUE(lines.at(store + 1).startsWith(QStringLiteral("ProfileStore:")));
    EXPECT_EQ(lines.count(QStringLiteral("first camera frame shown")), 1);
    EXPECT_TRUE(app_->isRunning());

    // The movie and HEIF codecs, the text reader, the calendar writer, the
    // event sounds, face detection with optical flow and the update checker's
    // signature and archive readers wait for their first use.
    const QString mapped = app_->mappedFiles();
    ASSERT_TRUE(mapped.contains(QStringLiteral("libQt6Core"))) << "the process's maps cannot be read";
    for (const char* library : {"libavcodec", "libavformat", "libheif", "libx265", "libtesseract", "liblept", "libical",
                                "libcanberra", "liborlune_vision", "libopencv_objdetect", "libopencv_video.",
                                "libopencv_dnn", "libsodium", "libarchive"})
        EXPECT_FALSE(mapped.contains(QLatin1String(library))) << library << " is loaded at start-up";
}

// The libraries the application wrote down when its first camera picture was
// drawn, read from its own maps at that moment; none when it wrote no list.
QStringList librariesAtTheFirstPicture(const QStringList& lines) {
    const QString prefix = QStringLiteral("libraries mapped at the first picture");
    const qsizetype at = lineStarting(lines, prefix);
    if (at < 0) return {};
    const QString& line = lines.at(at);
    return line.mid(line.indexOf(QStringLiteral("): ")) + 3).split(u' ', Qt::SkipEmptyParts);
}

TEST_F(StartUp, TheFirstPictureIsDrawnWithoutTheNetworkTheSoundStackFFmpegOrSQLite) {
    launch(QStringLiteral("videotestsrc is-live=true pattern=ball"));
    ASSERT_TRUE(app_->waitForBootLine(QStringLiteral("libraries mapped at the first picture"), 20s));
    const QStringList lines = app_->bootLines();
    EXPECT_GT(lineStarting(lines, QStringLiteral("libraries mapped at the first picture")),
              lineStarting(lines, QStringLiteral("first camera frame shown")));
    // On a machine too busy to draw the first picture within the camera's
    // lease the microphone rightly opens before it, with the sound stack.
    const qsizetype leaseOver = lineStarting(lines, QStringLiteral("no camera picture within the lease"));
    if (leaseOver >= 0 && leaseOver < lineStarting(lines, QStringLiteral("first camera frame shown")))
        GTEST_SKIP() << "the first picture came after the camera's lease";
    const QStringList libraries = librariesAtTheFirstPicture(lines);
    ASSERT_TRUE(std::any_of(libraries.begin(), libraries.end(),
                            [](const QString& library) { return library.startsWith(u"libQt6Core.so"); }))
        << libraries.join(u' ').toStdString();
    // The sound server's client library with its file and codec libraries,
    // ALSA, FFmpeg and the network: the first picture needs none of them,
    // and each costs the launch its loading.
    // Qt Network with OpenSSL, Kerberos and the proxy library waits for
    // the first HTTP request, and our module of it with them; SQLite for the
    // photo library's index, opened once the picture is on screen.
    for (const char* unwanted : {"libpulse", "libsndfile", "libFLAC", "libvorbis", "libopus", "libmp3lame", "libmpg123",
                                 "libasound", "libavcodec", "libavformat", "libavutil", "libswscale", "libswresample",
                                 "libQt6Network", "liborlune_network", "libssl", "libgssapi_krb5", "libproxy",
                                 "libsqlite3"}) {
        for (const QString& library : libraries)
            EXPECT_FALSE(library.startsWith(QLatin1String(unwanted))) << library.toStdString() << " is mapped";
    }
}

// The launch's first request (the release feed, here on a closed port of
// this computer) opens the network module from beside the program, and Qt
// Network with it.
TEST_F(StartUp, TheFirstRequestOpensTheNetworkModuleBesideTheProgram) {
    launch(QStringLiteral("videotestsrc is-live=true pattern=ball"));
    ASSERT_TRUE(app_->waitForBootLine(QStringLiteral("first camera frame shown"), 20s));
    // The module is mapped a moment before the libraries it needs: wait for both.
    EXPECT_TRUE(spinUntil(
        [this] {
            const QString mapped = app_->mappedFiles();
            return mapped.contains(QLatin1String("liborlune_network.so")) &&
                   mapped.contains(QLatin1String("libQt6Network"));
        },
        20s))
        << "the update check's request did not open the module and Qt Network with it";
    const QString mapped = app_->mappedFiles();
    EXPECT_TRUE(mapped.contains(QFileInfo(QStringLiteral(ORLUNE_EXECUTABLE)).absolutePath() +
                                QStringLiteral("/liborlune_network.so")))
        << "the module was found elsewhere than beside the program";
    EXPECT_TRUE(app_->isRunning());
}

TEST_F(StartUp, ACameraThatCannotStartIsReportedAfterTheWindowAndNoFrameIsMarked) {
    launch(QStringLiteral("orlune_no_such_source_element"));
    ASSERT_TRUE(app_->waitForBootLine(QStringLiteral("OrluneScreen: capture status failed"), 20s));
    const QStringList lines = app_->bootLines();
    EXPECT_GT(lineStarting(lines, QStringLiteral("OrluneScreen: capture status failed")),
              lines.indexOf(QStringLiteral("window shown")));
    EXPECT_EQ(lines.indexOf(QStringLiteral("first camera frame shown")), -1);
    EXPECT_TRUE(app_->isRunning());
}

// In the test's own process: the window is up before the camera has been
// set up, and the camera then fails.
TEST(StartUpWindow, ACameraFailingOnceTheWindowExistsShowsItsFailureInTheViewfinder) {
    qputenv(TestCamera::kEnvironmentVariable, "orlune_no_such_source_element");
    Boot::begin();
    auto models = std::make_unique<ShellModels>();
    qunsetenv(TestCamera::kEnvironmentVariable);
    models->preferences.setHasOnboarded(true);
    models->capture.prepare();

    auto window = std::make_unique<OrluneWindow>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setCentralWidget(new RootView(models->rootViewModels(), RootView::Tab::camera, window.get()));
    window->resize(1020, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    ASSERT_TRUE(QTest::qWaitFor([&models] { return models->capture.status().kind() == CaptureStatus::Kind::failed; }, 10000))
        << describe(models->capture.status()).toStdString();
    const CaptureStatus failed = models->capture.status();
    ViewfinderFallback* shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (ViewfinderFallback* fallback : window->findChildren<ViewfinderFallback*>())
                if (fallback->isVisible() && fallback->status() == failed) shown = fallback;
            return shown != nullptr;
        },
        5000));
    EXPECT_EQ(shown->titleText(), ViewfinderFallback::title(failed));
    EXPECT_EQ(shown->detailText(), ViewfinderFallback::detail(failed));

    window.reset();
    models.reset();
}

}  // namespace
