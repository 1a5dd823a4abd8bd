/*
 * Runs the photo library against real files and a real SQLite index, with the access prompt and
 * the clock replaced by scripted ones. Most tests import a file, change something, and often open
 * a second library on the same folder to see what reached the disk. Moving the clock between
 * openings brings deleted assets to their purge date without waiting. Other tests cover shared
 * permission questions, opening on a worker thread, an index edited from outside, and thumbnails.
 */
#include "library/local_photo_library.h"

#include "support/await_future.h"
#include "core/capture_file_naming.h"
#include "imaging/codecs/heif_encoder.h"
#include "library/photo_library.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A prompt that answers at once and counts how often it was shown.
struct ScriptedPrompt {
    PhotosGrant answer = PhotosGrant::full;
    int shown = 0;
    // The returned function keeps a pointer to this object, so the prompt must outlive each
    // library that was given it.
    LocalPhotoLibrary::AccessPrompt function() {
        return [this](PhotosAccessLevel) {
            ++shown;
            // The future is already finished when it is returned, so a request needs no later step
            // to complete the answer.
            return QtFuture::makeReadyFuture(answer);
        };
    }
};

// A clock that moves only when a test assigns now. The function it hands out reads now at each
// call, so libraries that are already open see the change too, and the clock must outlive them.
struct TestClock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    LocalPhotoLibrary::Clock function() {
        return [this] { return now; };
    }
};

// Puts a file in the capture output folder and returns its path. An existing file of that name is
// replaced, and the QFile closes on return, so the content is written out before the caller
// imports it.
QString writeFile(const QString& name, const QByteArray& content = "data") {
    const QString path = QDir(CaptureFileNaming::outputDirectory()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Each test gets a fresh prompt and clock. Libraries held in local variables of a test are
// destroyed before these members, which keeps the pointers inside their prompt and clock functions
// valid.
class LocalLibrary : public ::testing::Test {
protected:
    // The empty folder name selects the default location, so calling this again within a test
    // opens the same library, as a restart of the application would.
    std::unique_ptr<LocalPhotoLibrary> open() {
        return std::make_unique<LocalPhotoLibrary>(prompt.function(), QString(), clock.function());
    }
    PhotosAsset import(LocalPhotoLibrary& library, const QString& name,
                       PhotosMediaType type = PhotosMediaType::image) {
        auto asset = library.importAsset(writeFile(name), type, std::nullopt);
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. A failed
        // import is recorded and the test goes on with an empty asset.
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(PhotosAsset{});
    }

    ScriptedPrompt prompt;
    TestClock clock;
};

TEST_F(LocalLibrary, LivesInTheApplicationDataFolder) {
    const auto library = open();
    import(*library, QStringLiteral("a.jpg"));
    // An asset was imported first, so the index must have been written by the time its path is
    // checked.
    EXPECT_TRUE(library->folder().endsWith(QStringLiteral("/Tamsel/Photos Library")));
    EXPECT_TRUE(QFileInfo::exists(library->folder() + QStringLiteral("/Photos.sqlite")));
}

TEST_F(LocalLibrary, QuestionsAskedWhileOneIsOpenShareIt) {
    QPromise<PhotosGrant> answer;
    answer.start();
    int shown = 0;
    // Built directly instead of through open(), because this prompt has to stay unanswered until
    // the test finishes the promise.
    LocalPhotoLibrary library(
        [&](PhotosAccessLevel) {
            ++shown;
            return answer.future();
        },
        QString(), clock.function());
    const auto first = library.requestAuthorization(PhotosAccessLevel::addOnly);
    const auto second = library.requestAuthorization(PhotosAccessLevel::addOnly);
    // The status is read while the question is still open: asking alone must not count as an
    // answer.
    EXPECT_EQ(library.authorizationStatus(PhotosAccessLevel::addOnly), PhotosAuthorization::notDetermined);
    answer.addResult(PhotosGrant::addOnly);
    answer.finish();
    EXPECT_EQ(awaitFuture(first), PhotosAuthorization::authorized);
    EXPECT_EQ(awaitFuture(second), PhotosAuthorization::authorized);
    EXPECT_EQ(shown, 1);
}

TEST_F(LocalLibrary, SavedCaptureLandsInTheTamselAlbumAndSurvivesARestart) {
    QString assetId;
    {
        // The inner block ends the first library before the second one opens, so everything
        // checked afterwards was read back from disk. The model refers to the library and is
        // declared after it, so it is destroyed first.
        auto library = open();
        PhotoLibrary model(*library);
        const auto capture = CapturedAsset::make(writeFile(QStringLiteral("Orlune-1.jpg"), "jpeg bytes"),
                                                 CapturedAsset::Kind::still, CaptureMode::photo);
        EXPECT_EQ(awaitFuture(model.save(capture)), PhotoLibrary::Destination::photosLibrary());
        EXPECT_TRUE(QFileInfo::exists(capture.url)) << "the capture file stays";
    }
    auto library = open();
    const auto albums = library->albums(QStringLiteral("Tamsel"));
    ASSERT_TRUE(albums && albums->size() == 1u);
    const auto members = library->albumAssetIds(albums->front().id);
    ASSERT_TRUE(members && members->size() == 1);
    const auto assets = library->assets(PhotosScope::library);
    ASSERT_TRUE(assets && assets->size() == 1u);
    EXPECT_EQ(assets->front().id, members->front());
    EXPECT_EQ(assets->front().originalFilename, QStringLiteral("Orlune-1.jpg"));
    // With no path for the asset, the empty name makes the open below fail as an ordinary test
    // failure.
    QFile copy(library->assetFilePath(assets->front().id).value_or(QString()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArrayLiteral("jpeg bytes"));
    // The save asked once; reading albums and assets after the restart asked nothing more.
    EXPECT_EQ(prompt.shown, 1);
}

TEST_F(LocalLibrary, DeletedAssetMovesToRecentlyDeletedWithItsDeletionDate) {
    auto library = open();
    const PhotosAsset kept = import(*library, QStringLiteral("kept.png"));
    const PhotosAsset gone = import(*library, QStringLiteral("gone.mov"), PhotosMediaType::video);
    // Three days pass between import and deletion, so the date checked at the end, 4 March, cannot
    // be mistaken for the import date, 1 March.
    clock.now = clock.now.addDays(3);

    // The repeated id counts once and the unknown id not at all, and neither makes the call fail.
    // The -1 keeps an error apart from a count of zero.
    EXPECT_EQ(library->deleteAssets({gone.id, gone.id, QStringLiteral("no-such-id")}).value_or(-1), 1);

    // The new library is constructed before the assignment destroys the old one, so for a moment
    // two exist on the same folder.
    library = open();
    const auto remaining = library->assets(PhotosScope::library);
    ASSERT_TRUE(remaining && remaining->size() == 1u);
    EXPECT_EQ(remaining->front().id, kept.id);
    const auto deleted = library->assets(PhotosScope::recentlyDeleted);
    ASSERT_TRUE(deleted && deleted->size() == 1u);
    EXPECT_EQ(deleted->front().id, gone.id);
    EXPECT_EQ(deleted->front().mediaType, PhotosMediaType::video);
    EXPECT_EQ(deleted->front().deletedAt, clock.now);
}

TEST_F(LocalLibrary, RecentlyDeletedKeepsAssetsThirtyDaysFromTheirDeletion) {
    auto library = open();
    const PhotosAsset asset = import(*library, QStringLiteral("old.png"));
    // The path is taken before the deletion, so the file itself can be looked for after its entry
    // is gone.
    const QString file = library->assetFilePath(asset.id).value();
    ASSERT_TRUE(library->deleteAssets({asset.id}).has_value());

    clock.now = clock.now.addDays(29);
    library = open();
    EXPECT_EQ(library->assets(PhotosScope::recentlyDeleted).value().size(), 1u);

    // 29 days plus 1 makes exactly 30, so the asset goes on the thirtieth day itself and not on
    // the day after.
    clock.now = clock.now.addDays(1);
    library = open();
    EXPECT_TRUE(library->assets(PhotosScope::recentlyDeleted).value().empty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(LocalLibrary, OpensAndPurgesOnAWorkerWhenToldToWithoutBeingAsked) {
    auto library = open();
    const PhotosAsset asset = import(*library, QStringLiteral("expiring.png"));
    const QString file = library->assetFilePath(asset.id).value();
    ASSERT_TRUE(library->deleteAssets({asset.id}).has_value());
    // The first library must be gone, so that the purge seen below can come only from the second.
    library.reset();

    // The purge reads the clock; where it does so shows where the disk work ran.
    const QDateTime later = clock.now.addDays(LocalPhotoLibrary::kRecentlyDeletedDays);
    // Atomic because the clock function may store it on a worker thread while the test reads it on
    // its own.
    std::atomic<QThread*> readOn{nullptr};
    library = std::make_unique<LocalPhotoLibrary>(prompt.function(), QString(), [&readOn, later] {
        readOn = QThread::currentThread();
        return later;
    });
    library->openInBackground();
    // No query is made before this wait, so the file can disappear only through the background
    // opening. It polls for up to 30 seconds and returns as soon as the file is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(file); }, 30000));
    // Without this check the next one would also pass if the clock had never been read.
    EXPECT_NE(readOn.load(), nullptr);
    EXPECT_NE(readOn.load(), QThread::currentThread());
    EXPECT_EQ(library->authorizationStatus(PhotosAccessLevel::addOnly), PhotosAuthorization::notDetermined);
    EXPECT_TRUE(library->assets(PhotosScope::recentlyDeleted).value().empty());
}

TEST_F(LocalLibrary, ADroppedLibraryWaitsForItsOpeningToEnd) {
    QTemporaryDir folder;
    const QString libraryFolder = folder.filePath(QStringLiteral("Photos Library"));
    auto library = std::make_unique<LocalPhotoLibrary>(prompt.function(), libraryFolder, clock.function());
    library->openInBackground();
    // Dropped straight after the opening was started. The destructor has to wait for it: the index
    // must exist as soon as reset returns, and the temporary folder is removed after that.
    library.reset();
    // Nothing is left being written once the library is gone.
    EXPECT_TRUE(QFileInfo::exists(libraryFolder + QStringLiteral("/Photos.sqlite")));
}

TEST_F(LocalLibrary, AnIndexEntryPointingOutsideTheLibraryNeverLeadsToThatFile) {
    auto library = open();
    const PhotosAsset asset = import(*library, QStringLiteral("kept.png"));
    // Deleting the asset makes its entry due for the purge at the end, where the edited file name
    // could do harm.
    ASSERT_TRUE(library->deleteAssets({asset.id}).has_value());
    const QString outside = writeFile(QStringLiteral("not-the-library's.png"));
    const QString indexPath = library->folder() + QStringLiteral("/Photos.sqlite");
    // Closed so the index can be edited without the library holding it open.
    library.reset();

    // An edited index: the entry names a file elsewhere (the last one stays for the purge).
    for (const QString& stored : {QStringLiteral("originals/../../not-the-library's.png"), outside}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(indexPath).constData(), &raw), SQLITE_OK);
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> index(raw, &sqlite3_close);
        sqlite3_stmt* update = nullptr;
        // There is no WHERE clause, as the index holds this one asset.
        ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE assets SET file = ?1", -1, &update, nullptr), SQLITE_OK);
        const QByteArray value = stored.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(update, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
        // sqlite3_close refuses to close while a statement remains, so the statement is finalized
        // before the owner above lets go of the connection.
        sqlite3_finalize(update);

        // The update was committed when its step finished, so the library reads the edited name
        // although the test's own connection stays open until the end of the loop body.
        library = open();
        EXPECT_FALSE(library->assetFilePath(asset.id).has_value()) << qPrintable(stored);
        EXPECT_EQ(library->thumbnail(asset.id, QSize(10, 10)), std::nullopt);
        library.reset();
    }

    clock.now = clock.now.addDays(LocalPhotoLibrary::kRecentlyDeletedDays);
    library = open();
    // The entry is dropped although its file may not be touched, so a bad name does not keep it in
    // the list for good.
    EXPECT_TRUE(library->assets(PhotosScope::recentlyDeleted).value().empty());
    EXPECT_TRUE(QFileInfo::exists(outside)) << "the purge removed a file outside the library";
}

TEST_F(LocalLibrary, HiddenScopeListsHiddenAssetsNewestFirst) {
    auto library = open();
    const PhotosAsset first = import(*library, QStringLiteral("1.png"));
    // The clock stands still between the imports, so a time taken from it could not put the two
    // hidden assets in order.
    const PhotosAsset second = import(*library, QStringLiteral("2.png"));
    const PhotosAsset visible = import(*library, QStringLiteral("3.png"));
    ASSERT_TRUE(library->setHidden(first.id, true));
    ASSERT_TRUE(library->setHidden(second.id, true));
    EXPECT_FALSE(library->setHidden(QStringLiteral("missing"), true).has_value());

    const auto hidden = library->assets(PhotosScope::hidden).value();
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0].id, second.id);
    EXPECT_EQ(hidden[1].id, first.id);
    EXPECT_TRUE(hidden[0].hidden);
    // The library scope counts hidden assets too: two hidden and one visible.
    EXPECT_EQ(library->assets(PhotosScope::library).value().size(), 3u);
    (void)visible;
}

TEST_F(LocalLibrary, TextsWithQuotesAndSqlAreStoredAsGiven) {
    auto library = open();
    // The quote and bracket would end a string literal and start a second statement if the title
    // were pasted into SQL text.
    const QString title = QStringLiteral("Bob's \"best\"'); DROP TABLE assets; --");
    const auto album = library->createAlbum(title);
    ASSERT_TRUE(album.has_value());
    const PhotosAsset asset = import(*library, QStringLiteral("it's; DELETE FROM albums; --.png"));

    EXPECT_EQ(library->albums(title).value(), std::vector{*album});
    // A title matches as a whole; its beginning alone finds nothing.
    EXPECT_TRUE(library->albums(QStringLiteral("Bob's")).value().empty());
    const auto assets = library->assets(PhotosScope::library).value();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].originalFilename, QStringLiteral("it's; DELETE FROM albums; --.png"));
    EXPECT_EQ(assets[0].id, asset.id);
}

TEST_F(LocalLibrary, ImportOfAMissingFileFailsAndLeavesNothing) {
    auto library = open();
    const auto imported =
        library->importAsset(QStringLiteral("/nonexistent/x.png"), PhotosMediaType::image, std::nullopt);
    ASSERT_FALSE(imported.has_value());
    EXPECT_EQ(imported.error().kind(), PhotosError::Kind::fileFailed);
    EXPECT_TRUE(library->assets(PhotosScope::library).value().empty());
    // Hidden files are listed as well, so a half-made copy under a dotted name would be noticed.
    EXPECT_TRUE(QDir(library->folder() + QStringLiteral("/originals"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

TEST_F(LocalLibrary, ThumbnailsFillTheAskedSize) {
    auto library = open();
    // Twice as wide as high. Fitted inside 320 by 240 it would come out at 320 by 160, so the
    // exact size checked below shows that the thumbnail fills the box.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(picture.save(png));
    const auto pngAsset = library->importAsset(png, PhotosMediaType::image, std::nullopt).value();

    const QString heic = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("big.heic"));
    {
        // The block closes the file before the import reads it, so the encoded picture is complete
        // on disk.
        QFile file(heic);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // cv::Mat takes rows first, so this is 1280 wide and 960 high, exactly four times the
        // asked size.
        ASSERT_TRUE(HeifEncoder::encode(cv::Mat(960, 1280, CV_8UC4, cv::Scalar(255, 0, 0, 255)), file).has_value());
    }
    const auto heicAsset = library->importAsset(heic, PhotosMediaType::image, std::nullopt).value();

    for (const auto& id : {pngAsset.id, heicAsset.id}) {
        const auto thumbnail = library->thumbnail(id, QSize(320, 240));
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_EQ(thumbnail->size(), QSize(320, 240));
    }
    EXPECT_FALSE(library->thumbnail(QStringLiteral("missing"), QSize(320, 240)).has_value());
}

}  // namespace
