// A symbolic link where one of the application's own folders should be, at
// any depth below its top folders (data, state, cache, runtime), is never
// followed: the folder it points at keeps every file byte for byte and gains
// none, a link that leads nowhere stays leading nowhere, the feature says so
// in one log line and goes without, and the application goes on.
#include "core/capture_file_naming.h"
#include "core/gallery_item.h"
#include "editing/audio_cleanup.h"
#include "library/local_photo_library.h"
#include "library/widget_bridge.h"
#include "platform/files/folder_handle.h"
#include "platform/files/xdg_paths.h"
#include "support/await_future.h"
#include "support/log_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Every file below `root` (hidden ones included) with its bytes; folders
// by their names.
std::map<QString, QByteArray> fingerprint(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        QFile file(path);
        files[QDir(root).relativeFilePath(path)] =
            QFileInfo(path).isDir() ? QByteArray("folder") : (file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable");
    }
    return files;
}

void plant(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The user's own folder, holding files named as ours are, at the places
// ours would take through the link.
QString usersFolder() {
    const QString folder = QDir::homePath() + QStringLiteral("/Documents/mine");
    plant(folder + QStringLiteral("/Thumbnails/holiday.jpg"), "the user's holiday");
    plant(folder + QStringLiteral("/Thumbnails/Orlune-1.jpg"), "named like a thumbnail of ours");
    plant(folder + QStringLiteral("/Tamsel/widget-snapshot.json"), "{\"the user's\": true}");
    plant(folder + QStringLiteral("/holiday.jpg"), "the user's holiday");
    plant(folder + QStringLiteral("/Orlune-1.jpg"), "named like a thumbnail of ours");
    plant(folder + QStringLiteral("/widget-snapshot.json"), "{\"the user's\": true}");
    plant(folder + QStringLiteral("/Photos.sqlite"), "the user's database");
    plant(folder + QStringLiteral("/Orlune-1700000000.mov"), "named like a clean-up of ours");
    return folder;
}

QString capture() {
    const QString path = QDir::homePath() + QStringLiteral("/captures/Orlune-1.png");
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    EXPECT_TRUE(picture.save(path));
    return path;
}

void publishWidgets() { WidgetBridge::publish(WidgetCounts{1, 0, std::nullopt}, {GalleryItem{capture(), {}, false, 0}}); }

void openPhotoLibrary() {
    LocalPhotoLibrary library([](PhotosAccessLevel) { return QtFuture::makeReadyFuture(PhotosGrant::full); });
    EXPECT_FALSE(library.availability()) << "a library behind a link is unavailable, not opened through it";
}

void cleanUpSound() {
    const auto cleaned = awaitFuture(AudioCleanup::process(QDir::homePath() + QStringLiteral("/clip.mov"), {}));
    EXPECT_FALSE(cleaned) << "the clean-up goes without its folder";
}

// Nothing of the application makes a folder of its own under the state
// folder yet: whatever will reaches it this way.
void reachStateFolder() {
    const auto reached = FolderHandle::reach(XdgPaths::appState() + QStringLiteral("/Logs"));
    ASSERT_FALSE(reached);
    EXPECT_EQ(reached.error().kind(), FileError::Kind::linkRefused);
}

struct LinkedFolder {
    const char* name;
    QString (*path)();  // where the link is put
    void (*use)();      // the feature that would make or write there
    const char* category;  // where it says so, in one line; none: nothing to say
};

const LinkedFolder kFolders[] = {
    {"group", [] { return XdgPaths::groupContainer(); }, publishWidgets, "com.renholt.tamsel.widgets"},
    {"group_Thumbnails", [] { return XdgPaths::groupContainer() + QStringLiteral("/Thumbnails"); }, publishWidgets,
     "com.renholt.tamsel.widgets"},
    {"group_Tamsel", [] { return XdgPaths::groupContainer() + QStringLiteral("/Tamsel"); }, publishWidgets,
     "com.renholt.tamsel.widgets"},
    {"photo_library", [] { return LocalPhotoLibrary::defaultFolder(); }, openPhotoLibrary, "com.renholt.tamsel.photos"},
    {"state_Logs", [] { return XdgPaths::appState() + QStringLiteral("/Logs"); }, reachStateFolder, nullptr},
    // Without a runtime folder the clean-up works in the cache's.
    {"cache_cleanup",
     [] {
         qunsetenv("XDG_RUNTIME_DIR");
         return AudioCleanup::workFolder();
     },
     cleanUpSound, "com.renholt.tamsel.editing.audio"},
    {"runtime_cleanup", [] { return AudioCleanup::workFolder(); }, cleanUpSound, "com.renholt.tamsel.editing.audio"},
};

enum class Target { usersFolder, nowhere };

class LinkedOwnFolder : public testing::TestWithParam<std::tuple<LinkedFolder, Target>> {
protected:
    void SetUp() override {
        // A runtime folder of this test's own: the suite's is shared.
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime_); }

private:
    QByteArray savedRuntime_;
    QTemporaryDir runtime_;
};

TEST_P(LinkedOwnFolder, IsNeverFollowedAndTheFeatureGoesWithout) {
    const auto& [folder, target] = GetParam();
    const QString link = folder.path();
    // Dangling: a name in an empty folder of the user's.
    const QString reached = target == Target::usersFolder ? usersFolder() : QDir::homePath() + QStringLiteral("/Documents/nowhere");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(reached).path()));
    const auto before = fingerprint(QFileInfo(reached).path());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link(reached, link));

    std::optional<LogRecord> log(std::in_place);
    folder.use();
    const QStringList said = folder.category ? log->of(QString::fromLatin1(folder.category)) : QStringList();
    log.reset();

    EXPECT_EQ(fingerprint(QFileInfo(reached).path()), before) << "the folder the link reaches is as it was";
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link itself stays";
    if (target == Target::nowhere) {
        EXPECT_FALSE(QFileInfo::exists(reached)) << "nothing was made through the link";
    }
    if (folder.category) {
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.first().contains(QStringLiteral("symbolic link"))) << said.first().toStdString();
    }
    // The application goes on: the same feature, used again, still refuses
    // the link and changes nothing.
    folder.use();
    EXPECT_EQ(fingerprint(QFileInfo(reached).path()), before);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedOwnFolder,
                         testing::Combine(testing::ValuesIn(kFolders), testing::Values(Target::usersFolder, Target::nowhere)),
                         [](const testing::TestParamInfo<std::tuple<LinkedFolder, Target>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Target::usersFolder ? "_to_a_users_folder" : "_dangling");
                         });

// In our own thumbnails folder, only thumbnails of ours are replaced: a file
// that someone else put there stays as it was.
TEST(OwnThumbnailsFolder, KeepsAForeignFileAndReplacesOnlyItsOwn) {
    const QString thumbnails = XdgPaths::groupContainer() + QStringLiteral("/Thumbnails");
    plant(thumbnails + QStringLiteral("/holiday.jpg"), "the user's holiday");
    plant(thumbnails + QStringLiteral("/Orlune-0.jpg"), "an earlier thumbnail of ours");

    publishWidgets();

    QFile foreign(thumbnails + QStringLiteral("/holiday.jpg"));
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray("the user's holiday"));
    EXPECT_FALSE(QFileInfo::exists(thumbnails + QStringLiteral("/Orlune-0.jpg"))) << "our earlier thumbnail is replaced";
    EXPECT_TRUE(QFileInfo::exists(thumbnails + QStringLiteral("/Orlune-1.jpg"))) << "the new one is written";
}

// Captures have to go somewhere: when the Pictures folder cannot take them
// and the data folder's "Captures" is a link, the link is set aside, what it
// reaches is left as it was, and a folder of our own takes its place.
TEST(LinkedCapturesFolder, IsSetAsideAndAFolderOfOurOwnTakesItsPlace) {
    const QString pictures = QDir::homePath() + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    plant(pictures, "a file where the Pictures folder should be");
    const QString reached = usersFolder();
    const auto before = fingerprint(QFileInfo(reached).path());
    const QString link = CaptureFileNaming::fallbackOutputDirectory();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link(reached, link));

    std::optional<LogRecord> log(std::in_place);
    const QString folder = CaptureFileNaming::outputDirectory();
    const QStringList said = log->of(QStringLiteral("com.renholt.tamsel.captures"));
    log.reset();

    EXPECT_EQ(folder, link);
    EXPECT_TRUE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
    EXPECT_EQ(fingerprint(QFileInfo(reached).path()), before);
    const QStringList kept = QDir(QFileInfo(link).path()).entryList({QStringLiteral("Captures.link-*")},
                                                                      QDir::AllEntries | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(link).path() + QLatin1Char('/') + kept.first()).symLinkTarget(), reached);
    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
}

}  // namespace
