// Recording the screen from the tray panel with the real recorder on the
// test's X server: the movie appears, the profile counts it and the panel's
// statistics follow.
#include "fake_status_item.h"
#include "menubar/menu_bar_actions.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_panel.h"
#include "menubar/menu_row.h"
#include "menubar_models.h"
#include "support/spin_until.h"
#include "support/widget_pictures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records the screen once through the tray panel and follows the movie from the click on the row
// to the file on disk. The test waits for the recorder to start, checks what the item and the
// panel show, clicks the same row to stop, and waits for the profile's count before it looks into
// the folder. videoCodec then has ffprobe list the streams as JSON and returns the codec name of
// the first video stream, or an empty string if ffprobe does not finish within 30 seconds or finds
// no video.
QString videoCodec(const QString& path) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                            QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!probe.waitForFinished(30000)) return {};
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    for (const QJsonValue stream : root.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            return stream.toObject().value(QStringLiteral("codec_name")).toString();
    }
    return {};
}

TEST(PanelRecording, RecordThisScreenThenStopSavesAnH264MovieAndCountsIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    MenubarModels m;
    const QString folder = m.preferences.recordingDirectory();
    QDir().mkpath(folder);
    // The recorder must write into the folder the gallery reads, or the panel's count would not
    // follow the new movie.
    m.recorder.recordingDirectory = folder;
    m.recorder.setIncludesAudio(false);
    m.gallery.refresh();
    // The condition is never true, so this is a plain wait that gives the gallery's refresh time
    // to settle before the counts are taken.
    spinUntil([&] { return false; }, std::chrono::milliseconds(300));

    int published = 0;
    MenuBarController::Hooks hooks;
    hooks.makeItem = [] { return std::unique_ptr<StatusItem>(std::make_unique<FakeStatusItem>()); };
    hooks.publish = [&] { ++published; };
    MenuBarController controller(m.models(), std::move(hooks));
    controller.togglePanel();
    MenuBarPanel* panel = controller.panelView();
    ASSERT_TRUE(panel);
    // Both counts are taken before recording, as the checks below look for a rise of one and not
    // for a fixed number.
    const int countBefore = panel->countText().toInt();
    const qint64 videosBefore = m.profiles.current()->stats.videoCount;

    MenuRow* record = panel->row(QStringLiteral("record.circle"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title(), QStringLiteral("Record this screen"));
    record->click();
    ASSERT_TRUE(spinUntil([&] { return m.recorder.isRecording(); }, std::chrono::seconds(20)));
    EXPECT_EQ(m.recorder.target(), ScreenRecorder::Target::display);
    EXPECT_TRUE(spinUntil([&] { return controller.item()->toolTip() == QStringLiteral("Orlune — recording"); }));
    // The recorder can report recording while the action is still busy, so the title and the pulse
    // are read only after that.
    spinUntil([&] { return !controller.actions().recordingBusy(); });
    EXPECT_EQ(record->title(), QStringLiteral("Stop recording"));
    EXPECT_TRUE(panel->pulsing());
    // Another plain wait: it gives the movie some length and the clock something to show.
    spinUntil([] { return false; }, std::chrono::seconds(2));
    EXPECT_FALSE(panel->clockText().isEmpty());
    // For a person to look at: the panel while recording.
    EXPECT_TRUE(keepWidgetPicture(*controller.panel(), QStringLiteral("menubar"), QStringLiteral("panel-recording.png")));

    record->click();
    // The raised count marks the end of stopping and saving, so the checks on publishing and on
    // the file have to come after it.
    ASSERT_TRUE(spinUntil([&] { return m.profiles.current()->stats.videoCount == videosBefore + 1; },
                          std::chrono::seconds(30)));
    EXPECT_EQ(published, 1);
    const QStringList movies = QDir(folder).entryList({QStringLiteral("Orlune-*.mov")}, QDir::Files);
    // An ASSERT, because first() below needs a list that is not empty.
    ASSERT_EQ(movies.size(), 1);
    EXPECT_EQ(videoCodec(folder + QLatin1Char('/') + movies.first()), QStringLiteral("h264"));
    // The panel's number comes from the gallery and may arrive later than the profile's count, so
    // it gets a wait of its own.
    EXPECT_TRUE(spinUntil([&] { return panel->countText().toInt() == countBefore + 1; }, std::chrono::seconds(10)))
        << panel->countText().toStdString();
    EXPECT_EQ(panel->lastCaptureRow()->isVisibleTo(panel), true);
    EXPECT_TRUE(spinUntil([&] { return controller.item()->toolTip() == QStringLiteral("Orlune"); }));
}

}  // namespace
