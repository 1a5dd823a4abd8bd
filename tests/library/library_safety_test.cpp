/*
 * Sets up folders and file names through which a careless path would reach a file that is not
 * ours, then checks that the trash, gallery, widget and photo library code leaves it alone. The
 * link tests fingerprint a foreign folder, run the operations with a symbolic link in place of one
 * of our folders, and compare fingerprints afterwards. The name tests write file names as raw
 * bytes, because text that has been decoded cannot give back bytes that do not decode. The last
 * two tests cover extreme deletion stamps and the folder used when Pictures cannot hold captures.
 */
#include "capture_files.h"
#include "support/media/test_media.h"

#include "core/capture_file_naming.h"
#include "library/gallery_scanner.h"
#include "library/local_photo_library.h"
#include "library/photo_library.h"
#include "library/trash.h"
#include "library/widget_bridge.h"
#include "library/widget_snapshot.h"
#include "platform/files/xdg_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace {

QDateTime at(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC); }

// The name is appended as bytes after the folder is encoded; passing it through QString would turn
// an undecodable byte into a different name.
QByteArray rawPath(const QString& folder, const QByteArray& name) { return QFile::encodeName(folder) + '/' + name; }

// O_EXCL makes an existing file a failure, so a test cannot overwrite one name with another by
// accident. A failed ASSERT here ends this helper, not the test that called it. The folder must
// exist already, since open creates the file alone.
void writeRaw(const QString& folder, const QByteArray& name, const QByteArray& content) {
    const QByteArray path = rawPath(folder, name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// A file that cannot be opened gives the text "<missing>", so a comparison fails with a readable
// value. One read of up to 4096 bytes is enough for the short contents written here; a failed read
// gives an empty array.
QByteArray readRaw(const QString& folder, const QByteArray& name) {
    const int fd = ::open(rawPath(folder, name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    QByteArray content(4096, '\0');
    const ssize_t got = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    content.resize(got < 0 ? 0 : got);
    return content;
}

// Every file below `folder` by relative path, with a digest of its bytes.
std::map<QString, QByteArray> fingerprint(const QString& folder) {
    std::map<QString, QByteArray> files;
    // Without QDir::Hidden the victim's ".hidden" file would be left out, and its loss would go
    // unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be read gets no entry, so one that becomes unreadable between two
        // fingerprints shows up as a difference.
        if (!file.open(QIODevice::ReadOnly)) continue;
        files[QDir(folder).relativeFilePath(path)] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

// A folder of someone else's files, some named as our thumbnails and trash
// entries are named, which a link made to look like ours points at.
QString makeVictim() {
    const QString victim = QDir::homePath() + QStringLiteral("/victim");
    QDir().mkpath(victim + QStringLiteral("/nested"));
    CaptureFiles::make(victim + QStringLiteral("/Orlune-1.jpg"), 100);
    CaptureFiles::make(victim + QStringLiteral("/1700000000__Orlune-2.png"), 200);
    CaptureFiles::make(victim + QStringLiteral("/.hidden"), 3);
    CaptureFiles::make(victim + QStringLiteral("/nested/1700000000__deep.png"), 4);
    return victim;
}

TEST(SymlinkedFoldersTest, WidgetThumbnailsNeverEmptyTheFolderALinkPointsAt) {
    const QString victim = makeVictim();
    const auto before = fingerprint(victim);
    const QString thumbnails = XdgPaths::groupContainer() + QStringLiteral("/Thumbnails");
    // Only the parent is made: the link below needs the name Thumbnails to be free.
    QDir().mkpath(XdgPaths::groupContainer());
    ASSERT_TRUE(QFile::link(victim, thumbnails));
    const QString capture = QDir::homePath() + QStringLiteral("/captures/Orlune-1.png");
    QDir().mkpath(QFileInfo(capture).absolutePath());
    // The capture is a real, decodable picture, so a thumbnail could be made from it and the empty
    // list of recent paths further down is not due to a bad image.
    ASSERT_TRUE(TestMedia::picture(QSize(64, 48), Qt::yellow).save(capture));

    WidgetBridge::publish(WidgetCounts{1, 0, at(1700000000)}, QList<GalleryItem>{GalleryItem{capture, {}, false, 0}});

    EXPECT_EQ(fingerprint(victim), before) << "every file of the linked folder is kept, byte for byte";
    EXPECT_TRUE(QFileInfo(thumbnails).isSymLink());
    QFile snapshotFile(WidgetBridge::snapshotPath());
    ASSERT_TRUE(snapshotFile.open(QIODevice::ReadOnly));
    const auto snapshot = WidgetSnapshot::fromJson(snapshotFile.readAll());
    ASSERT_TRUE(snapshot);
    // The snapshot is still written with its count; what the linked folder costs is the list of
    // recent pictures.
    EXPECT_EQ(snapshot->photoCount, 1);
    EXPECT_TRUE(snapshot->recentPaths.isEmpty());
}

TEST(SymlinkedFoldersTest, RecentlyDeletedNeverActsThroughALinkedTrashFolder) {
    const QString victim = makeVictim();
    const auto before = fingerprint(victim);
    const QString output = CaptureFiles::outputFolder();
    ASSERT_TRUE(QFile::link(victim, output + QStringLiteral("/.Trash")));
    const QString capture = CaptureFiles::make(output + QStringLiteral("/Orlune-3.png"), 30);
    Trash trash([] { return at(1700000000); });

    trash.refresh();
    EXPECT_TRUE(trash.entries().isEmpty()) << "a linked trash folder is not read";
    // Since refresh lists nothing, the entry is built by hand. Its path names a file that exists
    // in the victim folder, so a destroy or putBack that relied on the entry alone would have
    // something to remove or move.
    const TrashEntry planted{QStringLiteral("1700000000__Orlune-2.png"), victim + QStringLiteral("/1700000000__Orlune-2.png"),
                             QStringLiteral("Orlune-2.png"), at(1700000000), false, 200};
    trash.destroy(planted);
    trash.empty();
    const auto putBack = trash.putBack(planted);
    ASSERT_FALSE(putBack.has_value());
    EXPECT_EQ(putBack.error().kind(), GalleryError::Kind::putBackFailed);
    const auto moved = trash.trash(capture);
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().kind(), GalleryError::Kind::trashFailed);

    EXPECT_TRUE(QFileInfo::exists(capture)) << "the capture stays where it was";
    // A putBack that moved the planted file before reporting its error would have left it here
    // under its original name.
    EXPECT_FALSE(QFileInfo::exists(output + QStringLiteral("/Orlune-2.png")));
    EXPECT_EQ(fingerprint(victim), before) << "every file of the linked folder is kept, byte for byte";
}

TEST(SymlinkedFoldersTest, ThePhotoLibraryNeverPurgesThroughALinkedOriginalsFolder) {
    // The clock lambda holds this variable by reference, so moving it later changes the time seen
    // by the library opened after that.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const auto open = [&] {
        return std::make_unique<LocalPhotoLibrary>(
            [](PhotosAccessLevel) { return QtFuture::makeReadyFuture(PhotosGrant::full); }, QString(),
            [&now] { return now; });
    };
    auto library = open();
    const QString capture = CaptureFiles::make(CaptureFiles::outputFolder() + QStringLiteral("/Orlune-5.png"), 50);
    const auto asset = library->importAsset(capture, PhotosMediaType::image, std::nullopt);
    ASSERT_TRUE(asset.has_value());
    // The path is asked for while the asset is still in the library; its parent is the originals
    // folder that gets swapped below.
    const QString stored = library->assetFilePath(asset->id).value();
    ASSERT_TRUE(library->deleteAssets({asset->id}).has_value());
    const QString originals = QFileInfo(stored).absolutePath();
    // The library is closed before its folder is renamed underneath it.
    library.reset();

    // Someone else's folder holding a file of the same name takes the
    // originals folder's place.
    const QString victim = QDir::homePath() + QStringLiteral("/victim");
    ASSERT_TRUE(QDir().rename(originals, victim));
    ASSERT_TRUE(QFile::link(victim, originals));
    const auto before = fingerprint(victim);
    // Deleting the asset left its file on disk, so there is exactly one file here that a purge
    // through the link could destroy.
    ASSERT_EQ(before.size(), 1U);

    // One day past the keeping time, so the deleted asset is due for purging when the library
    // opens again.
    now = now.addDays(LocalPhotoLibrary::kRecentlyDeletedDays + 1);
    library = open();
    EXPECT_FALSE(library->assets(PhotosScope::recentlyDeleted).has_value())
        << "a library whose originals folder is a link is not opened through it";
    library.reset();

    EXPECT_EQ(fingerprint(victim), before) << "every file of the linked folder is kept, byte for byte";
}

// "\xff" reads as U+FFFD, which is written back as "\xef\xbf\xbd": acting on
// the decoded text of the first name reaches the second file.
const QByteArray kInvalid = "\xff";
const QByteArray kReplacement = "\xef\xbf\xbd";

TEST(UnreadableNamesTest, RecentlyDeletedActsOnlyOnNamesItReadExactly) {
    const QString folder = Trash::directory();
    writeRaw(folder, "1700000000__Orlune-" + kInvalid + ".jpg", "invalid");
    writeRaw(folder, "1700000001__Orlune-" + kReplacement + ".jpg", "replacement");
    Trash trash([] { return at(1700000100); });

    trash.refresh();
    // Both files carry a well-formed stamp, so the undecodable byte is what keeps the first one
    // off the list.
    ASSERT_EQ(trash.entries().size(), 1);
    EXPECT_EQ(QFile::encodeName(trash.entries().front().id), "1700000001__Orlune-" + kReplacement + ".jpg");
    ASSERT_TRUE(trash.putBack(trash.entries().front()));

    const QString output = CaptureFiles::outputFolder();
    EXPECT_EQ(readRaw(output, "Orlune-" + kReplacement + ".jpg"), "replacement");
    EXPECT_EQ(readRaw(folder, "1700000000__Orlune-" + kInvalid + ".jpg"), "invalid") << "the other file is untouched";

    // The readable entry has already been put back, so the undecodable file is all that remains in
    // the folder when it is emptied.
    trash.empty();
    EXPECT_EQ(readRaw(folder, "1700000000__Orlune-" + kInvalid + ".jpg"), "invalid") << "never emptied in another's name";
}

TEST(UnreadableNamesTest, TheGalleryListsOnlyNamesThatReachTheirOwnFile) {
    const QString output = CaptureFiles::outputFolder();
    writeRaw(output, "Orlune-" + kInvalid + ".jpg", "invalid");
    writeRaw(output, "Orlune-" + kReplacement + ".jpg", "replacement");

    // Both names decode to the same text. Listing both would show the second file twice and the
    // first not at all.
    const QList<GalleryItem> items = GalleryScanner::scan({output});

    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(QFile::encodeName(items.front().url), rawPath(output, "Orlune-" + kReplacement + ".jpg"));
    // The contents differ in length, 11 bytes against 7, so the size shows which of the two files
    // was measured.
    EXPECT_EQ(items.front().bytes, QByteArray("replacement").size());
}

// Days remaining stay between 0 and 30 whatever the stamp says. With now at 1700000000, the stamp
// 1699913600 is 86400 seconds earlier, one day, which leaves 29; a stamp two days ahead gives 30,
// not 32.
TEST(TrashStampsTest, AbsurdStampsGiveDaysWithinTheKeepingTime) {
    const QDateTime now = at(1700000000);
    const struct {
        const char* stamp;
        int remaining;
    } table[] = {
        {"1e300", 30},                  // far beyond any date: from the future
        {"99999999999999999999", 30},   // more seconds than 64 bits hold
        {"1700172800", 30},             // two days ahead: a clock set back
        {"1699913600", 29},             // a day ago
        {"0", 0},                       // 1970
        {"0.000001", 0},
    };
    for (const auto& row : table) {
        const auto parsed = Trash::parseStoredName(QString::fromLatin1(row.stamp) + QStringLiteral("__Orlune-1.png"));
        ASSERT_TRUE(parsed) << row.stamp;
        // Even 1e300 has to come out as a valid date, or the day count below would rest on an
        // invalid one.
        EXPECT_TRUE(parsed->deletedAt.isValid()) << row.stamp;
        const TrashEntry entry{{}, {}, parsed->originalName, parsed->deletedAt, false, 0};
        EXPECT_EQ(entry.daysRemaining(now), row.remaining) << row.stamp;
    }
}

TEST(FallbackFolderTest, WithoutAWritablePicturesFolderCapturesAreKeptAsUserData) {
    // A plain file where the Pictures folder should be: nothing can be made in it.
    ASSERT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Pictures")).removeRecursively());
    CaptureFiles::make(QDir::homePath() + QStringLiteral("/Pictures"));
    const QString expected = XdgPaths::appData() + QStringLiteral("/Captures");

    EXPECT_EQ(CaptureFileNaming::outputDirectory(), expected);
    // Checked after the call above: by the time the path has been returned, the folder has to
    // exist.
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // Cached data may be cleared at any time, so captures must not end up below the cache folder.
    EXPECT_FALSE(expected.startsWith(XdgPaths::appCache()));
    EXPECT_EQ(PhotoLibrary::fallbackFolder(), expected) << "the photo library keeps its copies where the captures are";
    EXPECT_TRUE(CaptureFileNaming::isInFallbackOutput(expected + QStringLiteral("/Orlune-1.heic")));
    EXPECT_FALSE(CaptureFileNaming::isInFallbackOutput(QDir::homePath() + QStringLiteral("/Orlune-1.heic")));
}

}  // namespace
