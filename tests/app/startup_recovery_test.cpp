// What a crash, a kill or a logout left in the folders we write to is dealt
// with at the next start: unfinished movies of the camera and of the screen,
// in the captures folder and in a chosen recording folder, become movies as
// far as they play; parts that hold nothing go; leftovers of interrupted
// saves go once they are a minute old. And a recorder that goes unfinished
// never deletes a part that plays.
#include "app/startup_recovery.h"
#include "camera/stream/log_capture.h"
#include "core/capture_file_naming.h"
#include "library/leftover_sweep.h"
#include "media/movies/movie_salvage.h"
#include "support/media/movie_probe.h"
#include "support/spin_until.h"
#include "unfinished_recordings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using UnfinishedRecordings::Recorder;

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.flush();  // before the time is set, or the write sets it again
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

QStringList movies(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("Orlune-*.mov")}, QDir::Files);
}

int count(const QStringList& lines, const QString& start) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(start); }));
}

class StartupRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        captures_ = CaptureFileNaming::outputDirectory();
        chosen_ = QDir::homePath() + QStringLiteral("/Videos/Chosen");
        ASSERT_TRUE(QDir().mkpath(chosen_));
        ASSERT_TRUE(scratch_.isValid());
    }

    // Runs the start-up work over both folders, as the application does.
    void recover() {
        StartupRecovery recovery({captures_, chosen_});
        QObject::connect(&recovery, &StartupRecovery::finished,
                         [this](const RecordingRecovery::Outcome& movies, const QStringList& leftovers) {
                             outcome_ = movies;
                             leftovers_ = leftovers;
                         });
        ASSERT_TRUE(spinUntil([&] { return recovery.isDone(); }, 60s));
    }

    QString captures_;
    QString chosen_;
    QTemporaryDir scratch_;
    RecordingRecovery::Outcome outcome_;
    QStringList leftovers_;
};

TEST_F(StartupRecoveryTest, PartsOfBothRecordersInBothFoldersBecomeMoviesAndEmptyOnesGo) {
    // About three seconds and a third of each, a fragment a second.
    const QByteArray camera = UnfinishedRecordings::partCutShort(Recorder::camera, scratch_.path(), 100);
    const QByteArray screen = UnfinishedRecordings::partCutShort(Recorder::screen, scratch_.path(), 100);
    ASSERT_FALSE(camera.isEmpty());
    ASSERT_FALSE(screen.isEmpty());
    const struct {
        const char* name;
        QString folder;
        Recorder recorder;
        QByteArray bytes;
        bool plays;
    } rows[] = {
        {"a camera recording cut short in the captures folder", captures_, Recorder::camera, camera, true},
        {"a screen recording cut short in the captures folder", captures_, Recorder::screen, screen, true},
        {"a screen recording cut short in the chosen folder", chosen_, Recorder::screen, screen, true},
        {"a screen recording with a torn last fragment", chosen_, Recorder::screen, screen.left(screen.size() - 300), true},
        {"a screen recording with its headers alone", captures_, Recorder::screen, screen.left(40), false},
        {"an empty camera part in the chosen folder", chosen_, Recorder::camera, {}, false},
    };
    int index = 0;
    for (const auto& row : rows)
        writeFile(QDir(row.folder).filePath(UnfinishedRecordings::partName(row.recorder, QString::number(++index))),
                  row.bytes);
    // Not ours: left alone.
    writeFile(QDir(captures_).filePath(QStringLiteral(".someone-else.part")), screen);

    LogCapture log(QStringLiteral("com.renholt.tamsel.video"));
    recover();

    EXPECT_EQ(outcome_.recovered.size(), 4);
    EXPECT_EQ(outcome_.removed, 2);
    EXPECT_EQ(count(log.messages(), QStringLiteral("Recovered an interrupted recording")), 4)
        << log.messages().join(u'\n').toStdString();
    EXPECT_EQ(count(log.messages(), QStringLiteral("Removed an interrupted recording with nothing in it")), 2);
    for (const QString& folder : {captures_, chosen_}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(UnfinishedRecordings::partsIn(folder).isEmpty())
            << UnfinishedRecordings::partsIn(folder).join(u',').toStdString();
        ASSERT_EQ(movies(folder).size(), 2) << "each recording that plays is published where it was recorded";
        for (const QString& file : movies(folder)) {
            const auto movie = MovieProbe::read(QDir(folder).filePath(file));
            ASSERT_TRUE(movie) << "ffprobe cannot read " << file.toStdString();
            EXPECT_EQ(movie->videoCodec, QStringLiteral("h264"));
            EXPECT_GE(movie->videoSeconds, 2.0);
            EXPECT_EQ(movie->audioStreams, 1);
        }
    }
    EXPECT_TRUE(QFile::exists(QDir(captures_).filePath(QStringLiteral(".someone-else.part"))));
}

TEST_F(StartupRecoveryTest, LeftoversOfInterruptedSavesGoOnceAMinuteOld) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime old = now.addSecs(-2 * LeftoverSweep::kMinimumAge.count());
    const QDateTime fresh = now.addSecs(-5);
    const QString target = QDir(scratch_.path()).filePath(QStringLiteral("kept.png"));
    writeFile(target, "x", old);
    const struct {
        const char* name;
        QString folder;
        QString file;
        QDateTime modified;
        bool removed;
    } rows[] = {
        {"an old screenshot", chosen_, QStringLiteral(".screenshot-Ab12Cd.png"), old, true},
        {"an old export", captures_, QStringLiteral(".export-x1Y2z3.jpeg.part"), old, true},
        {"an old camera photo", captures_, QStringLiteral(".Orlune-QwErT9.heic.part"), old, true},
        {"a screenshot being written now", captures_, QStringLiteral(".screenshot-Zz99Yy.png"), fresh, false},
        {"an export being written now", chosen_, QStringLiteral(".export-Fresh1.png.part"), fresh, false},
        {"a hidden file not of our making", captures_, QStringLiteral(".screenshot-notours.png"), old, false},
        {"a visible file", captures_, QStringLiteral("screenshot-Ab12Cd.png"), old, false},
        {"a capture", captures_, QStringLiteral("Orlune-1700000000.png"), old, false},
    };
    for (const auto& row : rows) writeFile(QDir(row.folder).filePath(row.file), "leftover", row.modified);
    // A link under a leftover's name is not ours to remove, nor is what it points to.
    const QString link = QDir(captures_).filePath(QStringLiteral(".screenshot-Lnk123.png"));
    ASSERT_TRUE(QFile::link(target, link));

    recover();

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(row.folder).filePath(row.file);
        EXPECT_EQ(!QFile::exists(path), row.removed);
        EXPECT_EQ(leftovers_.contains(path), row.removed);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(outcome_.recovered.isEmpty());
}

// A recorder that goes without finishing (the application quit in a hurry,
// an error tore it down) keeps a part that plays, for the next start.
TEST(UnfinishedRecorderTest, KeepsAPartThatPlaysAndRemovesOneThatDoesNot) {
    QTemporaryDir folder;
    const struct {
        Recorder recorder;
        int frames;
        bool kept;
    } rows[] = {
        {Recorder::camera, 100, true},
        {Recorder::screen, 100, true},
        {Recorder::camera, 10, false},  // a third of a second: no fragment is complete
        {Recorder::screen, 10, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(UnfinishedRecordings::name(row.recorder)) + " " + std::to_string(row.frames));
        UnfinishedRecordings::recordUnfinished(row.recorder, folder.path(), row.frames);
        const QStringList parts = UnfinishedRecordings::partsIn(folder.path());
        ASSERT_EQ(parts.size(), row.kept ? 1 : 0);
        if (!row.kept) continue;
        const auto recovered = RecordingRecovery::recover({QDir(folder.path()).filePath(parts.front())});
        ASSERT_EQ(recovered.recovered.size(), 1);
        const auto movie = MovieProbe::read(recovered.recovered.front());
        ASSERT_TRUE(movie) << "ffprobe cannot read " << recovered.recovered.front().toStdString();
        EXPECT_GE(movie->videoSeconds, 2.0);
        QFile::remove(recovered.recovered.front());
    }
}

}  // namespace
