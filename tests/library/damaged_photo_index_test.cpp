// A photo-library index that cannot be read is a damaged library, not a
// missing answer about access: nobody is asked, captures stay in the folder,
// and nothing of the library is thrown away.
#include "library/photo_index_fixture.h"
#include "support/await_future.h"
#include "camera/capture_coordinator.h"
#include "core/capture_file_naming.h"
#include "library/photo_library.h"
#include "library/photos_albums.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DamagedPhotoIndex : public PhotoIndexFixture {
protected:
    QString capture() {
        const QString path = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-7.png"));
        write(path, "picture");
        return path;
    }
};

const QByteArray kGarbage("this is no database at all, just bytes that were once an index");

// A damaged index is kept aside byte for byte; a new one lists the originals,
// which prove that adding was allowed, so the next capture asks nothing.
TEST_F(DamagedPhotoIndex, IsKeptAsideAndANewIndexListsTheOriginals) {
    write(indexPath(), kGarbage);
    write(libraryFolder() + QStringLiteral("/originals/1b4e28ba-2fa1-11d2-883f-0016d3cca427.heic"), "heic");
    write(libraryFolder() + QStringLiteral("/originals/6fa459ea-ee8a-3ca4-894e-db77e160355e.mov"), "mov");

    auto backend = openLibrary();
    ASSERT_TRUE(backend->availability());
    const auto listed = backend->assets(PhotosScope::library);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 2U);
    const QStringList kept = QDir(libraryFolder()).entryList({QStringLiteral("Photos.sqlite.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile aside(QDir(libraryFolder()).filePath(kept.first()));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), kGarbage);

    PhotoLibrary library(*backend);
    EXPECT_EQ(awaitFuture(library.save(CapturedAsset::make(capture(), CapturedAsset::Kind::still, CaptureMode::photo))),
              PhotoLibrary::Destination::photosLibrary());
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(libraryLogLines(), 1) << "one line says what happened";
}

// An index that cannot be opened at all leaves the library unavailable: no
// question, the capture kept in the folder with the reason, one log line.
TEST_F(DamagedPhotoIndex, AnIndexThatCannotBeOpenedMakesTheLibraryUnavailable) {
    ASSERT_TRUE(QDir().mkpath(indexPath()));  // a folder where the index file should be

    auto backend = openLibrary();
    const auto available = backend->availability();
    ASSERT_FALSE(available);
    EXPECT_EQ(available.error().kind(), PhotosError::Kind::unavailable);

    PhotoLibrary library(*backend);
    const QString file = capture();
    const auto saved = awaitFuture(library.save(CapturedAsset::make(file, CapturedAsset::Kind::still, CaptureMode::photo)));
    EXPECT_EQ(saved.kind(), PhotoLibrary::Destination::Kind::folder);
    ASSERT_TRUE(library.lastProblem());
    EXPECT_EQ(library.lastProblem()->kind(), PhotosError::Kind::unavailable);
    EXPECT_TRUE(QFile::exists(file)) << "the capture stays in its folder";
    EXPECT_EQ(CaptureCoordinator::folderMessage(library.lastProblem()),
              QStringLiteral("The photo library could not be opened — saved to "));

    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({file})), 0);
    PhotosAlbums albums(*backend);
    awaitFuture(albums.load(PhotosAlbums::Section::hidden));
    EXPECT_TRUE(albums.unavailableText().startsWith(QStringLiteral("The photo library could not be opened")))
        << albums.unavailableText().toStdString();

    EXPECT_EQ(prompts, 0) << "nobody is asked about access to a library that cannot be read";
    EXPECT_TRUE(QFileInfo(indexPath()).isDir()) << "what is there is left alone";
    EXPECT_EQ(libraryLogLines(), 1);
}

}  // namespace
