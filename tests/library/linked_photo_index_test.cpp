// A photo-library index that is a symbolic link is never opened through:
// the other program's database it points at keeps its bytes.
#include "library/photo_index_fixture.h"
#include "platform/files/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using LinkedPhotoIndex = PhotoIndexFixture;

// An index that is a link to another program's database is never opened
// through: the link is set aside like a damaged index, the database it
// points at keeps its bytes, and a new index of our own lists the originals.
TEST_F(LinkedPhotoIndex, ALinkedIndexIsSetAsideAndItsTargetLeftAsItWas) {
    const QString foreign = folder.filePath(QStringLiteral("other-program.sqlite"));
    {
        auto other = Sqlite::open(foreign);
        ASSERT_TRUE(other);
        ASSERT_TRUE(Sqlite::execute(other->get(), "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');"));
    }
    QFile target(foreign);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    const QByteArray before = target.readAll();
    target.close();
    ASSERT_TRUE(QFile::link(foreign, indexPath()));
    write(libraryFolder() + QStringLiteral("/originals/1b4e28ba-2fa1-11d2-883f-0016d3cca427.heic"), "heic");

    auto backend = openLibrary();
    ASSERT_TRUE(backend->availability());
    const auto listed = backend->assets(PhotosScope::library);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 1U);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), before) << "the other program's database is untouched";
    EXPECT_FALSE(QFileInfo(indexPath()).isSymLink());
    const QStringList kept = QDir(libraryFolder()).entryList({QStringLiteral("Photos.sqlite.link-*")}, QDir::Files | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(QDir(libraryFolder()).filePath(kept.first())).symLinkTarget(), foreign);
    EXPECT_EQ(libraryLogLines(), 1) << "one line says what happened";
}

// SQLite's journal, write-ahead log or its index beside ours, as a link to a
// file of someone else's or to nothing: the link is set aside as a linked
// index is, the file it reaches keeps its bytes, and the library opens.
struct Companion {
    const char* suffix;
    bool dangling;
};

class LinkedIndexCompanion : public PhotoIndexFixture, public testing::WithParamInterface<Companion> {};

TEST_P(LinkedIndexCompanion, IsSetAsideAndTheLibraryOpens) {
    const Companion companion = GetParam();
    const QString foreign = folder.filePath(QStringLiteral("someone-elses.file"));
    if (!companion.dangling) write(foreign, "someone else's bytes");
    const QString name = QStringLiteral("Photos.sqlite") + QLatin1String(companion.suffix);
    ASSERT_TRUE(QFile::link(foreign, libraryFolder() + QLatin1Char('/') + name));
    write(libraryFolder() + QStringLiteral("/originals/1b4e28ba-2fa1-11d2-883f-0016d3cca427.heic"), "heic");

    auto backend = openLibrary();
    ASSERT_TRUE(backend->availability());
    ASSERT_TRUE(backend->assets(PhotosScope::library));
    EXPECT_TRUE(backend->createAlbum(QStringLiteral("Trips"))) << "the library writes, through a journal of its own";

    if (companion.dangling) {
        EXPECT_FALSE(QFileInfo::exists(foreign)) << "nothing was made where the link pointed";
    } else {
        EXPECT_EQ(contentOf(foreign), QByteArray("someone else's bytes"));
    }
    const QStringList kept = QDir(libraryFolder()).entryList({name + QStringLiteral(".link-*")}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(QDir(libraryFolder()).filePath(kept.first())).symLinkTarget(), foreign);
    EXPECT_GT(QFileInfo(indexPath()).size(), 0) << "the index is a database, not an empty file";
    EXPECT_EQ(libraryLogLines(), 1) << "one line says what happened";
}

INSTANTIATE_TEST_SUITE_P(Companions, LinkedIndexCompanion,
                         testing::Values(Companion{"-journal", false}, Companion{"-journal", true}, Companion{"-wal", false},
                                         Companion{"-wal", true}, Companion{"-shm", false}, Companion{"-shm", true}),
                         [](const testing::TestParamInfo<Companion>& info) {
                             return std::string(info.param.suffix + 1) + (info.param.dangling ? "_dangling" : "_to_a_file");
                         });

}  // namespace
