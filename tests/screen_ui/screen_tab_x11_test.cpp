// The screen tab recording the X server for real: two "orlune.toggleRecording"
// commands two seconds apart give an H.264 movie of about two seconds in the
// captures folder, listed by the gallery, shown on the card and counted.
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "screen_ui/desktop_hygiene.h"
#include "screen_ui/screen_screen.h"
#include "screen_ui/screen_tab_controller.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_process_runner.h"
#include "support/fakes/fake_region_picker.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace {

// What ffprobe says of the first video stream and of the whole file.
std::map<QString, QString> probe(const QString& file) {
    QProcess ffprobe;
    // The output options leave out the section wrappers, so each line is a plain key=value pair,
    // such as codec_name=h264.
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=codec_name,profile:format=duration"),
                                              QStringLiteral("-of"), QStringLiteral("default=nw=1"), file});
    // If ffprobe fails to start or gives nothing within 30 seconds, the map may stay empty. A
    // missing duration then reads as 0 in the test and fails its lower limit.
    ffprobe.waitForFinished(30000);
    std::map<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        // Takes the text before the first equals sign as the key: in "codec_name=h264" the sign is
        // at index 10, so the value starts at 11. A line without one gives -1 and a line starting
        // with one gives 0; both are skipped.
        if (equals > 0) fields[line.left(equals)] = line.mid(equals + 1).trimmed();
    }
    return fields;
}

TEST(ScreenTabOnX11, TwoToggleCommandsTwoSecondsApartRecordTheScreen) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    OrluneState state;
    ProfileStore profiles;
    FakePhotosBackend photos;
    // With Photos access denied the movie's place is the captures folder, which is where the
    // checks below look for it.
    photos.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::denied;
    PhotoLibrary library{photos};
    Gallery gallery;
    ThumbnailCache thumbnails;
    SystemScreenRecorder systemScreen;  // the X server and GStreamer, as in the application
    // A reference into systemScreen, which owns the recorder and so has to outlive the tab.
    ScreenRecorder& recorder = systemScreen.recorder;
    recorder.setIncludesAudio(false);  // the test's X server has no sound server beside it
    FakeProcessRunner runner;
    DesktopHygiene hygiene{runner, DesktopHygiene::defaultStateFile(), ""};
    // Only the region picker's side of the tab gets a fake; the recording itself goes through the
    // real recorder above.
    FakeScreenCaptureService pickerScreens;
    QDir().mkpath(CaptureFileNaming::outputDirectory());
    // Taken before anything is recorded, so the count in memory is later checked as a difference.
    const qint64 videosBefore = profiles.current()->stats.videoCount;

    ScreenScreen::Hooks hooks;
    hooks.toggleHint = [] { return QStringLiteral("Ctrl+Alt+R"); };
    hooks.regionHint = [] { return QStringLiteral("Ctrl+Alt+6"); };
    hooks.picker = [] { return std::make_unique<FakeRegionPicker>(); };
    QWidget window;
    window.resize(720, 1000);
    // The window owns the tab and is declared after the objects the tab refers to. Locals are
    // destroyed in reverse order, so the tab goes first.
    auto* tab = new ScreenScreen({recorder, gallery, library, state, thumbnails, profiles, preferences, commands, hygiene,
                                  pickerScreens},
                                 std::move(hooks), &window);
    tab->resize(window.size());
    window.show();
    // A start needs a display to record, and the list fills only after the X server has been
    // asked.
    ASSERT_TRUE(spinUntil([&] { return !recorder.availableDisplays().empty(); }));

    commands.post(AppNotification::orluneToggleRecording);
    // Waits for either outcome, a running recording or a message from the controller, so a failed
    // start ends the wait early. The next line then tells the two apart and prints the message.
    ASSERT_TRUE(spinUntil([&] { return recorder.isRecording() || tab->controller().message(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(recorder.isRecording()) << tab->controller().message().value_or(QString()).toStdString();
    // The length of the movie, not a product delay: the recording runs for it.
    QElapsedTimer length;
    // Starts only once the recorder reports that it is recording, so the time spent on starting is
    // not counted as part of the movie.
    length.start();
    // The elapsed time ends this wait at 2000 ms; the 3 seconds are only an upper limit, and the
    // result is not needed.
    spinUntil([&] { return length.elapsed() >= 2000; }, std::chrono::seconds(3));
    window.grab().save(qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/screen-tab-x11-recording.png"));
    // The same command as before: it stops because a recording is running. The long wait that
    // follows leaves time for the movie to be finished and saved, and it must succeed before
    // justRecorded is dereferenced.
    commands.post(AppNotification::orluneToggleRecording);
    ASSERT_TRUE(spinUntil([&] { return tab->controller().justRecorded().has_value(); }, std::chrono::seconds(60)))
        << tab->controller().message().value_or(QString()).toStdString();

    const QString movie = tab->controller().justRecorded()->url;
    // The part after "Orlune-" may not contain a slash, so the match has to lie within the file
    // name and cannot begin in a folder's name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/Orlune-[^/]+\\.mov$")).match(movie).hasMatch()) << movie.toStdString();
    // Not const, because looking up a missing field with [] inserts an empty text, which then
    // fails the comparison without stopping the test.
    auto fields = probe(movie);
    EXPECT_EQ(fields[QStringLiteral("codec_name")], QStringLiteral("h264"));
    EXPECT_EQ(fields[QStringLiteral("profile")], QStringLiteral("High"));
    const double seconds = fields[QStringLiteral("duration")].toDouble();
    // The limits lie around the two seconds measured above, with room for the delay between asking
    // for the start or stop and the first or last frame.
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 3.0);
    // Matches by path alone, so other entries in the gallery do not matter.
    EXPECT_TRUE(std::any_of(gallery.items().begin(), gallery.items().end(),
                            [&](const GalleryItem& item) { return item.url == movie; }));
    const auto* card = tab->findChild<QWidget*>(QStringLiteral("savedCard"));
    ASSERT_NE(card, nullptr);
    // The search goes through all levels below the card, so the text is found wherever the layout
    // puts its label.
    const auto labels = card->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == QStringLiteral("Recording saved"); }));
    // This checks the profile in memory; the lines after it read the stored file, to show that the
    // count was also written to disk.
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);
    QFile stored(profiles.filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The word boundary accepts 1 but not 10 or 12. Unlike the check in memory this one expects
    // the exact value, so the stored profile has to start without any videos.
    EXPECT_TRUE(QString::fromUtf8(stored.readAll()).contains(QRegularExpression(QStringLiteral("\"videoCount\"\\s*:\\s*1\\b"))));
    window.grab().save(qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/screen-tab-x11-card.png"));
}

}  // namespace
