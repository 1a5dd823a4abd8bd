/*
 * Drives the photo library's saving and deleting against a fake backend, with real capture files
 * on disk. A test sets the fake's access status, its answer to a question or a failure flag, then
 * waits for the future from save or deleteFromPhotos. It compares the result with what the fake
 * recorded: prompts, assets, albums, members and delete calls. The fixture builds a new backend
 * and library for each test, while the capture folders are ordinary paths that the fixture does
 * not own.
 */
#include "library/photo_library.h"

#include "support/await_future.h"
#include "core/capture_file_naming.h"
#include "support/fakes/fake_photos_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using Destination = PhotoLibrary::Destination;

// The folder is made first because opening a QFile does not create missing directories. A second
// call with the same name truncates and rewrites the file, and the content is flushed when the
// QFile goes out of scope, before the caller uses the path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& content = "pixels") {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// The file really exists, since a capture that is missing on disk takes a different path through
// save. The kind is passed apart from the name, so a test can make the two disagree.
CapturedAsset captureIn(const QString& folder, const QString& name,
                        CapturedAsset::Kind kind = CapturedAsset::Kind::still) {
    return CapturedAsset::make(writeFile(folder, name), kind, CaptureMode::photo);
}

// Lies apart from the fallback folder, so a capture saved from here has to be copied to get there.
QString chosenFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/Screenshots");
}

class PhotoLibrarySaving : public ::testing::Test {
protected:
    // Declared before the library, which is built on it, so that it is constructed first and
    // destroyed last.
    FakePhotosBackend backend;
    PhotoLibrary library{backend};
};

TEST_F(PhotoLibrarySaving, StartsWithNothingSaved) {
    EXPECT_EQ(library.destination(), Destination::unknown());
    EXPECT_FALSE(library.lastSaved().has_value());
    EXPECT_EQ(library.albumName(), QStringLiteral("Tamsel"));
}

TEST_F(PhotoLibrarySaving, FirstSaveAsksOnceAndImportsIntoTheAlbum) {
    const CapturedAsset asset = captureIn(CaptureFileNaming::outputDirectory(), QStringLiteral("Orlune-1.heic"));
    // Watches both saves. The first moves the destination from unknown to the Photos library and
    // the second ends at the same place, so one signal is expected for two saves.
    QSignalSpy changed(&library, &PhotoLibrary::destinationChanged);

    EXPECT_EQ(awaitFuture(library.save(asset)), Destination::photosLibrary());
    EXPECT_EQ(awaitFuture(library.save(captureIn(CaptureFileNaming::outputDirectory(), QStringLiteral("Orlune-2.heic")))),
              Destination::photosLibrary());

    // Two saves leave one prompt, and it is for adding; saving must not ask for read and write
    // access.
    EXPECT_EQ(backend.prompts, std::vector{PhotosAccessLevel::addOnly});
    // One album with two members shows that the second save found the album the first one made.
    ASSERT_EQ(backend.albumList.size(), 1u);
    EXPECT_EQ(backend.albumList[0].title, QStringLiteral("Tamsel"));
    ASSERT_EQ(backend.albumMembers.size(), 2u);
    // A member is a pair of album id and asset id, in that order.
    EXPECT_EQ(backend.albumMembers[0].second, backend.assetList[0].id);
    EXPECT_EQ(backend.assetList[0].mediaType, PhotosMediaType::image);
    EXPECT_EQ(library.destination(), Destination::photosLibrary());
    EXPECT_EQ(library.lastSaved(), backend.assetList[1].sourcePath);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PhotoLibrarySaving, RefusedAccessKeepsTheFileInTheFallbackFolderAndIsNotAskedAgain) {
    // This is the reply to a question, not a status already decided, so the first save still has
    // to ask.
    backend.answer = PhotosAuthorization::denied;
    const CapturedAsset asset = captureIn(CaptureFileNaming::outputDirectory(), QStringLiteral("Orlune-1.png"));

    EXPECT_EQ(awaitFuture(library.save(asset)), Destination::folder(PhotoLibrary::fallbackFolder()));
    awaitFuture(library.save(asset));

    EXPECT_EQ(backend.prompts.size(), 1u);
    EXPECT_TRUE(backend.assetList.empty());
    // Written to the default output folder: nothing copied, nothing removed.
    EXPECT_EQ(library.lastSaved(), asset.url);
    EXPECT_TRUE(QFileInfo::exists(asset.url));
    // Counted after both saves: a second copy of the same capture under another name would make it
    // two.
    EXPECT_EQ(QDir(PhotoLibrary::fallbackFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(PhotoLibrarySaving, CaptureInAChosenFolderIsCopiedIntoTheFallbackFolder) {
    // Both statuses are decided in advance, so no question is expected. A copy lands in the
    // fallback folder either way; what differs is the result. Refused, the copy becomes the last
    // saved file; allowed, the last saved file stays the original.
    for (const auto access : {PhotosAuthorization::denied, PhotosAuthorization::authorized}) {
        backend.status[PhotosAccessLevel::addOnly] = access;
        // Each pass has its own name, as the copy from the first pass would otherwise satisfy the
        // second pass's check.
        const QString name = access == PhotosAuthorization::denied ? QStringLiteral("Orlune Screenshot A.png")
                                                                   : QStringLiteral("Orlune Screenshot B.png");
        const CapturedAsset asset = captureIn(chosenFolder(), name);
        const QString copy = QDir(PhotoLibrary::fallbackFolder()).filePath(name);

        const Destination result = awaitFuture(library.save(asset));

        EXPECT_TRUE(QFileInfo::exists(copy));
        EXPECT_TRUE(QFileInfo::exists(asset.url)) << "the original stays";
        if (access == PhotosAuthorization::denied) {
            EXPECT_EQ(result, Destination::folder(PhotoLibrary::fallbackFolder()));
            EXPECT_EQ(library.lastSaved(), copy);
        } else {
            EXPECT_EQ(result, Destination::photosLibrary());
            EXPECT_EQ(library.lastSaved(), asset.url);
        }
    }
    EXPECT_TRUE(backend.prompts.empty());
}

TEST_F(PhotoLibrarySaving, ExistingFileInTheFallbackFolderIsNeverReplaced) {
    // The content differs from the default that captureIn writes, so an overwrite would show when
    // the file is read back.
    writeFile(PhotoLibrary::fallbackFolder(), QStringLiteral("clip.mov"), "older");
    // Restricted access leads to the folder just as a refusal does.
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::restricted;
    const CapturedAsset asset = captureIn(chosenFolder(), QStringLiteral("clip.mov"), CapturedAsset::Kind::movie);

    EXPECT_EQ(awaitFuture(library.save(asset)), Destination::folder(PhotoLibrary::fallbackFolder()));

    QFile kept(QDir(PhotoLibrary::fallbackFolder()).filePath(QStringLiteral("clip.mov")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("older"));
}

TEST_F(PhotoLibrarySaving, FailedImportFallsBackToTheFolder) {
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    // Access is granted here, so the import itself is what fails, and the result must name the
    // folder the capture ended up in.
    backend.failImport = true;
    const CapturedAsset asset = captureIn(chosenFolder(), QStringLiteral("Orlune-5.jpg"));

    EXPECT_EQ(awaitFuture(library.save(asset)), Destination::folder(PhotoLibrary::fallbackFolder()));
}

TEST_F(PhotoLibrarySaving, MissingCaptureGivesUnknownAndKeepsTheLastSavedFile) {
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    const CapturedAsset good = captureIn(chosenFolder(), QStringLiteral("Orlune-6.jpg"));
    awaitFuture(library.save(good));
    // Copied from a good capture so that the path is the one thing wrong with it.
    CapturedAsset missing = good;
    missing.url = chosenFolder() + QStringLiteral("/Orlune-gone.jpg");
    // Attached after the good save, so the count covers the missing capture alone.
    QSignalSpy changed(&library, &PhotoLibrary::lastSavedChanged);

    EXPECT_EQ(awaitFuture(library.save(missing)), Destination::unknown());

    // The two properties part ways here: the destination falls back to unknown, while the last
    // saved path keeps pointing at the earlier file.
    EXPECT_EQ(library.destination(), Destination::unknown());
    EXPECT_EQ(library.lastSaved(), good.url);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(backend.assetList.size(), 1u) << "the import is not attempted";
}

TEST_F(PhotoLibrarySaving, AlbumIsFoundByTitleRecreatedWhenGoneAndOptional) {
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    // Two albums share the wanted title and one has another. The first match in list order, b,
    // must get the asset.
    backend.albumList = {{QStringLiteral("a"), QStringLiteral("Holidays")},
                         {QStringLiteral("b"), QStringLiteral("Tamsel")},
                         {QStringLiteral("c"), QStringLiteral("Tamsel")}};
    awaitFuture(library.save(captureIn(chosenFolder(), QStringLiteral("1.jpg"))));
    EXPECT_EQ(backend.albumMembers.back().first, QStringLiteral("b"));

    // Removes the album behind the library's back. The next save has to look it up again and
    // create it; an id kept from the previous save would point at nothing.
    backend.albumList.clear();
    awaitFuture(library.save(captureIn(chosenFolder(), QStringLiteral("2.jpg"))));
    ASSERT_EQ(backend.albumList.size(), 1u);
    EXPECT_EQ(backend.albumMembers.back().first, backend.albumList[0].id);

    // With no album to find and none to be made, the import must still succeed: the third asset
    // arrives while the member count stays at two.
    backend.albumList.clear();
    backend.failAlbumCreation = true;
    EXPECT_EQ(awaitFuture(library.save(captureIn(chosenFolder(), QStringLiteral("3.jpg")))),
              Destination::photosLibrary());
    EXPECT_EQ(backend.assetList.size(), 3u);
    EXPECT_EQ(backend.albumMembers.size(), 2u);
}

// Name and kind are crossed on purpose: a movie called odd.jpg must arrive as video, and a still
// called odd.mov as image.
TEST_F(PhotoLibrarySaving, MovieKindDecidesTheAssetTypeNotTheExtension) {
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
    awaitFuture(library.save(captureIn(chosenFolder(), QStringLiteral("odd.jpg"), CapturedAsset::Kind::movie)));
    awaitFuture(library.save(captureIn(chosenFolder(), QStringLiteral("odd.mov"), CapturedAsset::Kind::still)));
    EXPECT_EQ(backend.assetList[0].mediaType, PhotosMediaType::video);
    EXPECT_EQ(backend.assetList[1].mediaType, PhotosMediaType::image);
}

// Grants both levels up front: adding, so that the saves which prepare a test ask nothing, and
// read and write, which deleting needs. Tests lower the second level alone to see how deletion
// reacts.
class PhotoLibraryDeleting : public PhotoLibrarySaving {
protected:
    void SetUp() override {
        backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::authorized;
        backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    }
};

TEST_F(PhotoLibraryDeleting, EmptyListAsksNothing) {
    // Undecided access would make a prompt appear if the empty list got as far as asking.
    backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::notDetermined;
    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({})), 0);
    EXPECT_TRUE(backend.prompts.empty());
}

TEST_F(PhotoLibraryDeleting, DeletesOnlyAssetsImportedFromThoseFiles) {
    // Two captures share a file name but not a folder. Deletion goes by the full path, so one id
    // reaches the backend and the namesake is not marked as deleted.
    const CapturedAsset mine = captureIn(CaptureFileNaming::outputDirectory(), QStringLiteral("Orlune-7.heic"));
    const CapturedAsset namesake = captureIn(chosenFolder(), QStringLiteral("Orlune-7.heic"));
    awaitFuture(library.save(mine));
    awaitFuture(library.save(namesake));

    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({mine.url})), 1);

    ASSERT_EQ(backend.deleteCalls.size(), 1u);
    EXPECT_EQ(backend.deleteCalls[0], QStringList{backend.assetList[0].id});
    EXPECT_FALSE(backend.assetList[1].deletedAt.has_value()) << "an unrelated asset with the same name stays";
}

TEST_F(PhotoLibraryDeleting, NoMatchNoAccessOrFailureGiveZero) {
    awaitFuture(library.save(captureIn(chosenFolder(), QStringLiteral("kept.png"))));
    // Access is granted but no asset came from this path, so the backend must not be called with
    // an empty list.
    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({chosenFolder() + QStringLiteral("/other.png")})), 0);
    EXPECT_TRUE(backend.deleteCalls.empty());

    const QString kept = chosenFolder() + QStringLiteral("/kept.png");
    // Limited access is not enough to delete. Both values are already decided, so they give zero
    // without a prompt or a delete call.
    for (const auto access : {PhotosAuthorization::limited, PhotosAuthorization::denied}) {
        backend.status[PhotosAccessLevel::readWrite] = access;
        EXPECT_EQ(awaitFuture(library.deleteFromPhotos({kept})), 0);
    }
    EXPECT_TRUE(backend.prompts.empty());
    EXPECT_TRUE(backend.deleteCalls.empty());

    // Now the question is open again: it is asked once, for read and write, and the refusal also
    // gives zero.
    backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::notDetermined;
    backend.answer = PhotosAuthorization::denied;
    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({kept})), 0);
    EXPECT_EQ(backend.prompts, std::vector{PhotosAccessLevel::readWrite});

    backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    // The last way to reach zero: access and a match are both there, but the backend fails, and
    // the asset must stay unmarked.
    backend.failDelete = true;
    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({kept})), 0);
    EXPECT_FALSE(backend.assetList[0].deletedAt.has_value());
}

}  // namespace
