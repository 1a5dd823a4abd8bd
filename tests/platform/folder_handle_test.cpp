/*
 * Checks that work on a folder stays inside that folder, using real files, links and odd names on
 * disk. FolderHandle::open takes an existing folder and refuses a link, while reach walks down
 * from the application's data folder, makes what is missing and refuses links below the top. Later
 * operations go through the handle and accept only the name of a single entry. The tests therefore
 * look at the links' targets as well as at the results, and the last test covers turning raw name
 * bytes into text without loss.
 */
#include "platform/files/folder_handle.h"
#include "platform/files/safe_file_name.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Creates a file of raw name `name` in `folder` holding `content`.
void writeRaw(const QString& folder, const QByteArray& name, const QByteArray& content) {
    // The path is put together from bytes, because a name that is not valid UTF-8 would not
    // survive a trip through QString.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    // With O_EXCL an entry that is already there makes this fail instead of being overwritten or
    // followed.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A failed ASSERT leaves only this helper; the calling test goes on, though it is marked as
    // failed.
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// The system lists a folder in no particular order, so names are sorted by their bytes before they
// are compared.
QList<QByteArray> sorted(QList<QByteArray> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderHandleTest, AFolderThatIsALinkIsRefusedAndItsTargetKeepsEveryFile) {
    QTemporaryDir root;
    const QString victim = root.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    writeRaw(victim, "keep.jpg", "victim's bytes");
    const QString link = root.filePath(QStringLiteral("Thumbnails"));
    ASSERT_TRUE(QFile::link(victim, link));

    const auto opened = FolderHandle::open(link);

    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(), FileError::Kind::linkRefused);
    // The message names the link that was asked for, not the folder it leads to.
    EXPECT_EQ(opened.error().errorDescription(),
              QStringLiteral("“%1” is a symbolic link, which is not followed").arg(link));
    QFile kept(victim + QStringLiteral("/keep.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("victim's bytes"));
}

TEST(FolderHandleTest, MissingFolderGivesTheSystemsReason) {
    QTemporaryDir root;
    const auto opened = FolderHandle::open(root.filePath(QStringLiteral("none")));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(), FileError::Kind::notFound);
}

TEST(FolderHandleTest, EmptyingRemovesFilesAndLinksButNeverWhatTheyReach) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("folder"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeRaw(folder, "a.jpg", "a");
    writeRaw(folder, ".hidden", "h");
    // The byte 0xff never occurs in UTF-8, so this file can be listed and removed only if names
    // are kept as raw bytes.
    writeRaw(folder, "bad\xff.jpg", "raw");
    writeRaw(folder + QStringLiteral("/inner"), "deep.jpg", "deep");
    writeRaw(elsewhere, "target.jpg", "target");
    // One link leads to a file and one to a folder. Emptying must remove both links themselves and
    // leave both targets alone.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/target.jpg"), folder + QStringLiteral("/link.jpg")));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/linked-folder")));

    const auto opened = FolderHandle::open(folder);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(sorted(opened->entryNames()),
              (QList<QByteArray>{".hidden", "a.jpg", "bad\xff.jpg", "inner", "link.jpg", "linked-folder"}));
    opened->removeAllFiles();

    EXPECT_EQ(opened->entryNames(), QList<QByteArray>{"inner"}) << "a folder inside is never emptied or removed";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/inner/deep.jpg")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/target.jpg")));
}

TEST(FolderHandleTest, NamesThatAreNotOneEntryAreRefused) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("folder/sub"))));
    // This file and the one outside really exist, so the refusals below cannot be mistaken for a
    // missing file.
    writeRaw(root.filePath(QStringLiteral("folder/sub")), "x", "x");
    writeRaw(root.path(), "outside", "o");
    const auto opened = FolderHandle::open(root.filePath(QStringLiteral("folder")));
    ASSERT_TRUE(opened.has_value());
    // The names stand for a path through a subfolder, a way out of the folder, the parent itself
    // and no name at all. Each is refused as invalid.
    for (const QByteArray& name : {QByteArray("sub/x"), QByteArray("../outside"), QByteArray(".."), QByteArray()}) {
        const auto removed = opened->removeFile(name);
        ASSERT_FALSE(removed.has_value()) << name.toStdString();
        EXPECT_EQ(removed.error().kind(), FileError::Kind::invalidName) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("folder/sub/x"))));
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("outside"))));
    EXPECT_FALSE(opened->removeFile("sub").has_value()) << "a folder is not removed";
    EXPECT_FALSE(opened->status("..").has_value());
    // A folder's status can be read although the folder cannot be removed.
    const auto status = opened->status("sub");
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->isRegularFile);
}

// A link at any depth below the application's data folder, to a folder or
// to nothing, stops the walk there: refused by that folder's path, nothing
// made or written where it points.
TEST(FolderHandleReachTest, ALinkAtAnyDepthBelowATopFolderIsRefused) {
    // Each depth is tried with a link to a real folder and with one to nothing, since code that
    // makes missing folders could otherwise create the dangling link's target.
    const struct {
        const char* linked;  // below the data folder
        bool dangling;
    } table[] = {
        {"a", false}, {"a", true}, {"a/b", false}, {"a/b", true}, {"a/b/c", false}, {"a/b/c", true},
    };
    for (const auto& row : table) {
        QTemporaryDir elsewhere;
        writeRaw(elsewhere.path(), "theirs.txt", "their bytes");
        const QString target = row.dangling ? elsewhere.filePath(QStringLiteral("nothing")) : elsewhere.path();
        const QString top = XdgPaths::appData();
        // The whole data folder is deleted for each row, so that the link of the row before does
        // not stop the walk too early.
        ASSERT_TRUE(QDir(top).removeRecursively());
        const QString link = top + QLatin1Char('/') + QLatin1String(row.linked);
        // Only the folders above the link are made. For "a/b" that is "a", which leaves the name
        // "b" free for the link.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(target, link));

        const auto reached = FolderHandle::reach(top + QStringLiteral("/a/b/c"));

        ASSERT_FALSE(reached.has_value()) << row.linked;
        // The error carries the path of the link itself: with "a/b" linked it names top/a/b,
        // although top/a/b/c was asked for.
        EXPECT_EQ(reached.error(), FileError::linkRefused(link)) << row.linked;
        // Hidden entries are listed too. A folder made through the link, or the missing target
        // "nothing", would appear beside theirs.txt.
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("theirs.txt")})
            << row.linked << (row.dangling ? " dangling" : "");
    }
}

// The top folder itself may be a link the user made (a data folder moved to
// another disk): it is followed, and the folders below are made there.
TEST(FolderHandleReachTest, ATopFolderThatIsALinkIsFollowed) {
    QTemporaryDir moved;
    const QString top = XdgPaths::appData();
    ASSERT_TRUE(QDir(top).removeRecursively());
    // The top folder's parent has to exist before a link can be put in the top folder's place.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(top).path()));
    ASSERT_TRUE(QFile::link(moved.path(), top));

    const auto reached = FolderHandle::reach(top + QStringLiteral("/group/Thumbnails"));

    ASSERT_TRUE(reached.has_value()) << reached.error().errorDescription().toStdString();
    // The handle keeps the path it was asked for, not the one the link resolves to.
    EXPECT_EQ(reached->path(), top + QStringLiteral("/group/Thumbnails"));
    EXPECT_TRUE(QFileInfo(moved.filePath(QStringLiteral("group/Thumbnails"))).isDir());
}

// A file is replaced in the folder held, whatever its path has become since
// it was reached: a link put in the folder's place is not written through.
TEST(FolderHandleReachTest, AFileIsReplacedInTheFolderHeldNotWhereItsPathNowLeads) {
    const QString path = XdgPaths::appData() + QStringLiteral("/group/Tamsel");
    // The handle is taken before the swap below; reaching the same path afterwards would meet the
    // link and be refused.
    const auto reached = FolderHandle::reach(path);
    ASSERT_TRUE(reached.has_value());
    QTemporaryDir elsewhere;
    const QString movedAway = XdgPaths::appData() + QStringLiteral("/group/Moved");
    // The held folder moves to another name, and its old path then becomes a link to a different
    // folder. A write by path would land in that other folder.
    ASSERT_TRUE(QDir().rename(path, movedAway));
    ASSERT_TRUE(QFile::link(elsewhere.path(), path));

    ASSERT_TRUE(reached->replaceFile("state.json", "ours"));

    QFile written(movedAway + QStringLiteral("/state.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("ours"));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // Listing hidden entries as well shows that replacing the file leaves nothing but the finished
    // file in the folder.
    EXPECT_EQ(QDir(movedAway).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("state.json")})
        << "no hidden file is left behind";
}

TEST(SafeFileNameTest, OnlyNamesThatGiveBackTheirBytesAreDecoded) {
    const struct {
        QByteArray raw;
        bool decodes;
    } table[] = {
        {"Orlune-1.jpg", true},
        {"caf\xc3\xa9.jpg", true},
        {"\xef\xbf\xbd.jpg", true},  // a real replacement character
        {"\xff.jpg", false},
        {"a\xc3.jpg", false},  // cut short
        {"\xc0\xaf.jpg", false},  // overlong "/"
    };
    for (const auto& row : table) {
        // Decoding "\xff.jpg" loosely would give a replacement character, which encodes to the
        // bytes ef bf bd and so names a different file. A name that really contains those three
        // bytes gives them back and is accepted.
        const auto decoded = SafeFileName::decode(row.raw);
        // The name is shown in hex because some of the rows are not printable text.
        EXPECT_EQ(decoded.has_value(), row.decodes) << row.raw.toHex().toStdString();
        if (decoded) {
            // Whatever is decoded must encode to exactly the same bytes, or opening it by its text
            // would miss the file.
            EXPECT_EQ(QFile::encodeName(*decoded), row.raw);
        }
    }
}

}  // namespace
