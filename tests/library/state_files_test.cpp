/*
 * Checks that small state files survive a full disk, a link in their place and a failing device. A
 * table describes each file's owner by functions that locate it, write it first and write it
 * again, and two parameterised suites run through that table. On the full disk the order matters:
 * mount, first write, fill, second write, compare. The settings file has its own test because it
 * must also cope with a link that appears while the application runs, and the remaining tests call
 * the StateFile helper directly.
 */
#include "core/app_preferences.h"
#include "core/profile_store.h"
#include "library/widget_bridge.h"
#include "platform/files/state_file.h"
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_store.h"
#include "updates/desktop_entry.h"
#include "support/file_size_limit.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// A file that cannot be opened reads as empty, just like one without content, so callers check for
// a non-empty result where the difference matters.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder whose disk is full from now on: a small file system of its own
// filled up where one may be mounted, else a limit on how far any file may
// grow (writes then fail as "File too large" instead of "No space left").
class FullDisk {
public:
    // Mounts before the old content is written: the mount hides what the folder held.
    explicit FullDisk(const QString& folder)
        : folder_(folder), fileSystem_(SmallFileSystem::mount(folder, 256 * 1024)) {}

    // Call this after the old content is written, since from here on new writes are meant to fail.
    void fill() {
        if (!fileSystem_) {
            limit_ = std::make_unique<FileSizeLimit>(16);
            return;
        }
        QFile filler(QDir(folder_).filePath(QStringLiteral("filler")));
        // Unbuffered, so that a lack of room shows in the result of write itself and not in a
        // later flush.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // Ends at the first short or failed write. The filler stays on the disk after it is closed
        // and goes on holding the space.
        while (filler.write(block) == block.size()) {
        }
    }

private:
    QString folder_;
    // Null where mounting is not possible, which is how fill chooses between the two methods.
    std::unique_ptr<SmallFileSystem> fileSystem_;
    // Null until fill runs, and for good when a file system was mounted. Being the last member, it
    // is destroyed first.
    std::unique_ptr<FileSizeLimit> limit_;
};

// One kind of small state file: where it lies, how its owner writes it
// first, and how it tries to write it again with other content.
struct StateFileCase {
    const char* name;
    // A function and not a string, so that temporary folders and paths are worked out while a case
    // runs, not while the static table is being built.
    std::function<QString()> folder;
    std::function<QString(const QString& folder)> path;
    // Has to leave a non-empty file at the path, as both suites check for that.
    std::function<void(const QString& folder)> writeFirst;
    // Has to ask for more room than the full disk has left.
    std::function<void(const QString& folder)> writeAgain;
};

// A suite of its own, apart from the one for links, lets both take the same table with different
// test bodies.
class StateFilesOnAFullDisk : public testing::TestWithParam<StateFileCase> {};

TEST_P(StateFilesOnAFullDisk, keepTheirOldContentAndLeaveNoHiddenFile) {
    const StateFileCase& state = GetParam();
    const QString folder = state.folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    FullDisk disk(folder);
    // Objects that write again live until the end of the case.
    state.writeFirst(folder);
    const QString path = state.path(folder);
    const QByteArray before = contentOf(path);
    // Without this, a first write that did nothing would pass the comparison below, with empty
    // equal to empty.
    ASSERT_FALSE(before.isEmpty());

    disk.fill();
    state.writeAgain(folder);

    EXPECT_EQ(contentOf(path), before) << state.name;
    // The listing returns ordinary files along with hidden ones, so the filter keeps names with a
    // leading dot. One that remains would be a temporary file left by the failed write.
    const QStringList hidden =
        QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
}

// The subfolder does not exist yet; the test creates it, and a small file system can be mounted
// over it without covering the temporary folder itself.
QString scratchFolder() {
    static QTemporaryDir scratch;  // one per test process, which runs one case
    return scratch.path() + QStringLiteral("/state");
}

// Carries the store from the first write to the second, which are separate functions without
// shared captures. A static inside a function is created on first use.
std::unique_ptr<ProfileStore>& profiles() {
    static std::unique_ptr<ProfileStore> store;
    return store;
}

// Reports go nowhere: no backend is set up in the test's home, so a report
// that finds no room is not taken at all.
void report(const QString& folder, const QString& issue, bool roomLeft) {
    // Both objects are made on the first call and reused, so the folder passed to a later call has
    // no effect. The second report thus goes through the store that took the first.
    static BackendClient backend;
    static FeedbackStore store(backend, folder);
    const auto taken = store.submit(QStringLiteral("name"), QStringLiteral("e@mail.invalid"), issue, std::nullopt);
    EXPECT_EQ(taken.has_value(), roomLeft);
    if (!roomLeft) {
        // The error may be read here because a result without room holds no value.
        EXPECT_EQ(taken.error().kind(), FeedbackError::Kind::notKept);
    }
}

// No last capture is set, so two snapshots differ by these numbers alone.
WidgetCounts counts(qint64 photos, qint64 videos) {
    return WidgetCounts{.photoCount = photos, .videoCount = videos, .lastCapture = std::nullopt};
}

const StateFileCase kStateFiles[] = {
    {"helper",
     scratchFolder,
     [](const QString& folder) { return folder + QStringLiteral("/state.json"); },
     [](const QString& folder) { ASSERT_TRUE(StateFile::write(folder + QStringLiteral("/state.json"), "{\"old\": 1}")); },
     [](const QString& folder) {
         const auto written = StateFile::write(folder + QStringLiteral("/state.json"), QByteArray(64 * 1024, 'n'));
         ASSERT_FALSE(written);
         EXPECT_FALSE(written.error().errorDescription().isEmpty());
     }},
    {"profiles",
     scratchFolder,
     [](const QString& folder) { return folder + QStringLiteral("/profiles.json"); },
     [](const QString& folder) { profiles() = std::make_unique<ProfileStore>(folder); },
     [](const QString&) {
         // Several changes in a row meet the full disk, the last with a name of 4096 characters.
         // The file must still hold its first content after all of them.
         for (int capture = 0; capture < 3; ++capture) profiles()->recordCapture(false);
         profiles()->renameCurrent(QString(4096, u'n'));
     }},
    {"widget snapshot",
     [] { return QFileInfo(WidgetBridge::snapshotPath()).path(); },
     [](const QString&) { return WidgetBridge::snapshotPath(); },
     [](const QString&) { WidgetBridge::publish(counts(1, 2), QList<GalleryItem>()); },
     [](const QString&) { WidgetBridge::publish(counts(1000, 2000), QList<GalleryItem>()); }},
    {"problem reports",
     scratchFolder,
     [](const QString& folder) { return folder + QStringLiteral("/feedback.json"); },
     [](const QString& folder) { report(folder, QStringLiteral("The first report"), true); },
     [](const QString& folder) { report(folder, QString(64 * 1024, u'r'), false); }},
    {"desktop entry",
     scratchFolder,
     [](const QString& folder) { return folder + QStringLiteral("/orlune.desktop"); },
     [](const QString& folder) {
         ASSERT_TRUE(DesktopEntry::write(folder, "[Desktop Entry]\nName=Tamsel\n"));
     },
     [](const QString& folder) {
         const auto written = DesktopEntry::write(folder, "[Desktop Entry]\nName=" + QByteArray(64 * 1024, 'n'));
         ASSERT_FALSE(written);
         EXPECT_FALSE(written.error().errorDescription().isEmpty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Durability, StateFilesOnAFullDisk, testing::ValuesIn(kStateFiles),
                         [](const testing::TestParamInfo<StateFileCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "widget snapshot" becomes "widget_snapshot".
                             std::string name = info.param.name;
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });

// Another program's file, which a link in our folder points at.
class ForeignFile {
public:
    ForeignFile() {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBytes);
    }
    QString path() const { return scratch_.filePath(QStringLiteral("theirs.txt")); }
    // Also false when the file has been removed, as contentOf then gives an empty array.
    bool unchanged() const { return contentOf(path()) == kBytes; }

    static constexpr const char* kBytes = "another program's bytes";

private:
    QTemporaryDir scratch_;
};

class StateFilesOverALink : public testing::TestWithParam<StateFileCase> {};

TEST_P(StateFilesOverALink, replaceTheLinkAndLeaveWhatItPointsAtAsItWas) {
    const StateFileCase& state = GetParam();
    const QString folder = state.folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const ForeignFile foreign;
    const QString path = state.path(folder);
    // QFile::link does not replace an existing file, so anything left at the path has to go first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(foreign.path(), path));

    state.writeFirst(folder);

    // A write through the link would change the foreign file and leave the link standing.
    // Replacing the link instead leaves an ordinary file with content at the path, so the three
    // checks belong together.
    EXPECT_TRUE(foreign.unchanged()) << state.name;
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << state.name;
    EXPECT_FALSE(contentOf(path).isEmpty()) << state.name;
}

INSTANTIATE_TEST_SUITE_P(Links, StateFilesOverALink, testing::ValuesIn(kStateFiles),
                         [](const testing::TestParamInfo<StateFileCase>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });

// The settings store writes through links of its own accord: the link in the
// settings file's place is replaced before it can, whenever it appeared.
TEST(SettingsFileOverALink, isReplacedWithWhatItHeldAndItsTargetLeftAsItWas) {
    const QString path = AppPreferences::settingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QTemporaryDir elsewhere;
    const QString theirs = elsewhere.filePath(QStringLiteral("tamsel.json"));
    const QByteArray stored = "{\"menuBarEnabled\": false}";
    {
        // The inner scope closes the file, so its bytes are written out before the preferences
        // read them through the link.
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(theirs, path));

    // Reads the settings while the link is in place; the value false can be seen here because it
    // was taken over from the target.
    AppPreferences preferences([] { return ColorScheme::dark; });
    EXPECT_FALSE(preferences.menuBarEnabled()) << "what the link held is kept";
    // By now the path holds a plain file, which has to make way before a link can be set there
    // again.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(theirs, path));  // put there while the application runs
    // The change makes the store write again over the new link. The target must still say false
    // while the preferences say true.
    preferences.setMenuBarEnabled(true);

    EXPECT_EQ(contentOf(theirs), stored);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(preferences.menuBarEnabled());
}

// A device that takes some bytes, then fails as the system said.
class FailingDevice final : public QIODevice {
public:
    // Opens itself, so it can be handed to a writer at once.
    FailingDevice(qint64 accepted, int error) : accepted_(accepted), error_(error) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes what fits in the remaining allowance and reports the short count; once that is used
    // up, calls fail. With 600 allowed and 1000 offered, the first call returns 600 and the next
    // returns -1. The reason is left both in errno and in the device's error string.
    qint64 writeData(const char*, qint64 length) override {
        if (accepted_ <= 0) {
            errno = error_;
            setErrorString(QString::fromLocal8Bit(std::strerror(error_)));
            return -1;
        }
        const qint64 taken = std::min(length, accepted_);
        accepted_ -= taken;
        return taken;
    }

private:
    qint64 accepted_;
    int error_;
};

// The accepted count must stay below the 1000 bytes the test writes, or the device would never
// fail.
struct DeviceFailure {
    const char* name;
    qint64 accepted;
    int error;
    FileError::Kind kind;
};

class StateFileDeviceFailures : public testing::TestWithParam<DeviceFailure> {};

TEST_P(StateFileDeviceFailures, carryTheSystemsReason) {
    const DeviceFailure& failure = GetParam();
    FailingDevice device(failure.accepted, failure.error);
    // The cases stop this write at its start, after 600 bytes and one byte before the end. A full
    // disk must be told apart from other errors: ENOSPC gives noSpace, EIO gives failed.
    const auto written = StateFile::writeThrough(device, QByteArray(1000, 'x'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), failure.kind);
    EXPECT_EQ(written.error().errorDescription(), QString::fromLocal8Bit(std::strerror(failure.error)));
}

INSTANTIATE_TEST_SUITE_P(Durability, StateFileDeviceFailures,
                         testing::Values(DeviceFailure{"fullAtOnce", 0, ENOSPC, FileError::Kind::noSpace},
                                         DeviceFailure{"fullPartWay", 600, ENOSPC, FileError::Kind::noSpace},
                                         DeviceFailure{"ioErrorPartWay", 999, EIO, FileError::Kind::failed}),
                         [](const testing::TestParamInfo<DeviceFailure>& info) { return info.param.name; });

TEST(StateFile, replacesTheOldContentWholeWhenThereIsRoom) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("state.json"));
    ASSERT_TRUE(StateFile::write(path, "old"));
    ASSERT_TRUE(StateFile::write(path, "new and longer"));
    EXPECT_EQ(contentOf(path), "new and longer");
    // The listing includes hidden files and must hold this one name, so a successful write leaves
    // no temporary file either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("state.json")});
}

}  // namespace
