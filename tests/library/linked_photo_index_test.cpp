// A photo-library index that is a symbolic link is never opened through:
// the other program's database it points at keeps its bytes.
#include "library/local_photo_library.h"
#include "platform/files/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> libraryLogLines{0};
QtMessageHandler previousHandler = nullptr;

void countLibraryLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category) == "com.renholt.tamsel.photos" && type >= QtWarningMsg)
        ++libraryLogLines;
    if (previousHandler) previousHandler(type, context, message);
}

class LinkedPhotoIndex : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(libraryFolder() + QStringLiteral("/originals")));
        libraryLogLines = 0;
        previousHandler = qInstallMessageHandler(countLibraryLines);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    QString libraryFolder() const { return folder.filePath(QStringLiteral("Library")); }
    QString indexPath() const { return libraryFolder() + QStringLiteral("/Photos.sqlite"); }

    std::unique_ptr<LocalPhotoLibrary> openLibrary() {
        return std::make_unique<LocalPhotoLibrary>(
            [](PhotosAccessLevel) { return QtFuture::makeReadyFuture(PhotosGrant::full); }, libraryFolder());
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
};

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
    EXPECT_EQ(libraryLogLines.load(), 1) << "one line says what happened";
}

}  // namespace
