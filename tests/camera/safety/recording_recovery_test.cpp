/*
 * Abandons a recording engine mid-run to get a real part file, then checks what
 * MovieSalvage::inspect reports for whole, shortened and empty copies of its bytes. A separate
 * fixture checks how the coordinator announces recovered recordings; it is handed only a count and
 * needs no part file. The salvage half works in the capture output folder itself and finds parts
 * by name, so no other part may lie there while it runs.
 */
#include "camera/coordinator/coordinator_fixture.h"
#include "camera/engines/recording.h"
#include "camera/engines/video_engine.h"
#include "core/capture_file_naming.h"
#include "media/movies/movie_salvage.h"
#include "support/block_until.h"
#include "support/media/movie_probe.h"
#include "support/media/synthetic_frames.h"

#include <QDir>
#include <QFile>

namespace {

using namespace std::chrono_literals;

QString folder() { return CaptureFileNaming::outputDirectory(); }

// The names begin with a dot, so QDir would leave them out without QDir::Hidden.
QStringList partFiles() {
    return QDir(folder()).entryList({QStringLiteral(".orlune-recording-*")}, QDir::Files | QDir::Hidden);
}

// What a recording leaves on disk when the process is killed while it runs:
// the part file as it stands, while the engine is still recording.
QByteArray partFileOfARecordingCutShort(int frames, bool mp4 = false) {
    SyntheticCamera camera;
    VideoEngine engine(CaptureMode::video, {.format = mp4 ? QStringLiteral("mp4") : QStringLiteral("mov")});
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = camera.rate;
    if (!engine.begin(context)) return {};
    for (int i = 0; i < frames; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        engine.receive(camera.tone(i, 1 / camera.rate));
    }
    // Frames still in flight may not have reached the file yet. A timeout is not a failure here:
    // the part is then read as it stands.
    static_cast<void>(blockUntil([&engine] { return engine.framesInFlight() == 0; }, 20s));
    const QStringList parts = partFiles();
    // With two parts it would be unclear which one this engine wrote. Every failure returns empty
    // bytes, which the caller asserts against.
    if (parts.size() != 1) return {};
    QFile part(QDir(folder()).filePath(parts.front()));
    if (!part.open(QIODevice::ReadOnly)) return {};
    // The bytes are read before the locals are destroyed, so the copy predates anything the
    // engine's destructor does to the file.
    return part.readAll();
    // The engine goes here without finishing, and leaves its part, which
    // plays, for the next start to recover.
}

void removePartFiles() {
    for (const QString& part : partFiles()) QFile::remove(QDir(folder()).filePath(part));
}

// NewOnly makes the open fail when the file exists, so a caller reusing a name removes the old
// file first.
void writePart(const QString& name, const QByteArray& bytes) {
    QFile file(QDir(folder()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(MovieSalvageTest, ARecordingCutShortKeepsEveryCompleteFragment) {
    const QByteArray cut = partFileOfARecordingCutShort(130);
    ASSERT_FALSE(cut.isEmpty());
    ASSERT_EQ(partFiles().size(), 1) << "the dropped engine keeps a part that plays";
    removePartFiles();
    const struct {
        const char* name;
        qsizetype length;  // of the cut file kept; -1: all of it
        bool playable;
    } rows[] = {
        {"the whole file as the kill left it", -1, true},
        {"the file and a torn fragment", cut.size() - 100, true},
        {"the headers alone", 40, false},
        {"nothing", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(folder()).filePath(QStringLiteral("salvage.part"));
        QFile::remove(path);
        // A negative length means the whole file, so the torn row needs a cut of at least 100
        // bytes to be shortened at all.
        writePart(QStringLiteral("salvage.part"), row.length < 0 ? cut : cut.left(row.length));
        const auto salvage = MovieSalvage::inspect(path);
        ASSERT_TRUE(salvage);
        EXPECT_EQ(salvage->isPlayable(), row.playable);
        // An empty file has no bytes to tell its container, and mp4 is expected then; the first 40
        // bytes are enough to recognise mov.
        EXPECT_EQ(salvage->container, row.length == 0 ? MovieContainer::mp4 : MovieContainer::mov);
        if (row.playable) {
            EXPECT_GE(salvage->fragments, 2);
        }
    }
}

// What was recovered at start-up (tests/app: startup_recovery_test) is told
// on the camera tab, and the gallery lists it.
class RecordingRecoveryTest : public CoordinatorFixture {};

TEST_F(RecordingRecoveryTest, RecoveredRecordingsAreToldAndListed) {
    const struct {
        int count;
        const char* told;  // nullptr: nothing
    } rows[] = {{0, nullptr}, {1, "A recording was recovered"}, {3, "3 recordings were recovered"}};
    makeCoordinator();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        // The rows share one coordinator, so calls are counted from here. The zero row comes
        // first, before another row has set any feedback.
        const int listed = hookCalls;
        coordinator->announceRecoveredRecordings(row.count);
        if (!row.told) {
            EXPECT_FALSE(coordinator->feedback());
            EXPECT_EQ(hookCalls, listed);
            continue;
        }
        ASSERT_TRUE(coordinator->feedback());
        EXPECT_EQ(coordinator->feedback()->text, QString::fromUtf8(row.told));
        EXPECT_FALSE(coordinator->feedback()->isError);
        EXPECT_EQ(hookCalls, listed + 1) << "the gallery lists it";
    }
}

}  // namespace
