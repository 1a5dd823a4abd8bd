/*
 * Checks that destroying a gallery controller during an upload deletes the temporary sound file at
 * once and that the backend's later answer does no harm. A loopback server holds its reply, which
 * freezes the run at the uploading state while the file is counted. The controller is then
 * destroyed, the folder checked, and only after that the reply released.
 */
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "gallery_ui/gallery_controller.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "services/backend/backend_client.h"
#include "services/transcription/transcription.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/media/test_clips.h"
#include "support/net/loopback_http_server.h"
#include "support/quiet_period.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// $XDG_RUNTIME_DIR set to a folder of the test's own while it lives.
class RuntimeFolder {
public:
    // An empty optional records that the variable was unset, which differs from set but empty, so
    // the destructor can restore either case. The old value is read before the body overwrites it.
    explicit RuntimeFolder(const QString& path)
        : saved_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() {
        if (saved_) qputenv("XDG_RUNTIME_DIR", *saved_);
        else qunsetenv("XDG_RUNTIME_DIR");
    }
    // A copy would restore the variable a second time, possibly while the first object still needs
    // its own value.
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::optional<QByteArray> saved_;
};

// Leaving the tab while its clip's sound waits at the backend: the sound
// file goes with the tab's transcription, and the late answer harms nothing.
TEST(GalleryTranscription, LeavingMidRunRemovesTheSoundFile) {
    const QString runtime = QDir::homePath() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    const RuntimeFolder runtimeFolder(runtime);
    LoopbackHttpServer server;
    ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
    ScriptedReply held = ScriptedReply::json(R"({"text":"late"})");
    // The request is accepted but stays unanswered until release, so the upload cannot finish
    // early.
    held.hold = true;
    server.enqueue(held);

    TestClips::Plan plan;
    // The clip needs a sound track, or there would be nothing to extract and send.
    plan.audioChannels = 1;
    plan.soundCodec = TestClips::Plan::SoundCodec::aac;
    const QString clip = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-400.mov"));
    ASSERT_TRUE(TestClips::make(clip, plan));
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    FakePhotosBackend photos;
    PhotoLibrary library(photos);
    Gallery gallery;
    BackendClient backend;
    gallery.refresh();
    ASSERT_TRUE(spinUntil([&] { return gallery.items().size() == 1; }));
    const GalleryItem item = gallery.items().first();

    // Held by pointer so it can be destroyed mid-test while the gallery, library and backend
    // client it was given live on.
    auto tab = std::make_unique<GalleryController>(GalleryController::Models{gallery, library, preferences, photos, backend},
                                                   GalleryController::Hooks{});
    tab->transcribe(item);
    tab->transcription().transcribe(item);
    // A request at the server shows that extraction is over and the upload has begun.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(30)));
    EXPECT_EQ(tab->transcription().state(), Transcription::State::uploading());
    const QDir sounds(runtime + QStringLiteral("/Tamsel"));
    // Finding one file now gives the later check for none its meaning.
    EXPECT_EQ(sounds.entryList({QStringLiteral("tamsel-audio-*")}, QDir::Files).size(), 1);

    tab.reset();
    // Checked without spinning, so the removal must be complete when the destructor returns.
    EXPECT_TRUE(sounds.entryList({QStringLiteral("tamsel-audio-*")}, QDir::Files).isEmpty());
    server.release();
    // Gives the late answer time to arrive with its controller already gone.
    waitProvingNothing(std::chrono::milliseconds(200));
    library.waitForIdle();
}

}  // namespace
