// Each level of photo-library access has its own answer: adding for saving,
// full access for reading and deleting, asked when first needed even after
// adding only was allowed; deletions are confirmed first.
#include "support/await_future.h"
#include "core/capture_file_naming.h"
#include "library/local_photo_library.h"
#include "library/photo_library.h"
#include "library/photos_albums.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Level = PhotosAccessLevel;
using Status = PhotosAuthorization;

// Answers each question from a script and notes which level was asked.
struct ScriptedUser {
    std::vector<PhotosGrant> answers;  // one per question, in order
    std::vector<Level> asked;
    std::vector<bool> confirmations;   // one per deletion question, in order
    std::vector<int> deletionCounts;

    LocalPhotoLibrary::AccessPrompt access() {
        return [this](Level level) {
            asked.push_back(level);
            const PhotosGrant answer = asked.size() <= answers.size() ? answers[asked.size() - 1] : PhotosGrant::denied;
            return QtFuture::makeReadyFuture(answer);
        };
    }
    LocalPhotoLibrary::DeletionPrompt deletion() {
        return [this](int count) {
            deletionCounts.push_back(count);
            const bool yes = deletionCounts.size() <= confirmations.size() && confirmations[deletionCounts.size() - 1];
            return QtFuture::makeReadyFuture(yes);
        };
    }
};

class PhotoAccess : public ::testing::Test {
protected:
    std::unique_ptr<LocalPhotoLibrary> openLibrary() {
        auto library = std::make_unique<LocalPhotoLibrary>(user.access(), folder.filePath(QStringLiteral("Library")));
        library->setDeletionPrompt(user.deletion());
        return library;
    }

    QString capture(const QString& name) {
        const QString path = QDir(CaptureFileNaming::outputDirectory()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture");
        return path;
    }

    QTemporaryDir folder;
    ScriptedUser user;
};

struct AnswerCase {
    const char* what;
    Level askedFirst;
    PhotosGrant answer;
    Status addOnly;
    Status readWrite;
};

// What one answer means for each level, kept across a restart.
TEST_F(PhotoAccess, EachLevelKeepsItsOwnAnswer) {
    const std::vector<AnswerCase> cases{
        {"adding only, asked when saving", Level::addOnly, PhotosGrant::addOnly, Status::authorized,
         Status::notDetermined},
        {"full access, asked when saving", Level::addOnly, PhotosGrant::full, Status::authorized, Status::authorized},
        {"refused, asked when saving", Level::addOnly, PhotosGrant::denied, Status::denied, Status::notDetermined},
        {"adding only, asked for full access", Level::readWrite, PhotosGrant::addOnly, Status::authorized,
         Status::denied},
        {"refused, asked for full access", Level::readWrite, PhotosGrant::denied, Status::notDetermined,
         Status::denied},
    };
    for (const AnswerCase& row : cases) {
        QDir(folder.filePath(QStringLiteral("Library"))).removeRecursively();
        user = ScriptedUser{{row.answer}, {}, {}, {}};
        auto library = openLibrary();
        awaitFuture(library->requestAuthorization(row.askedFirst));
        library = openLibrary();
        EXPECT_EQ(library->authorizationStatus(Level::addOnly), row.addOnly) << row.what;
        EXPECT_EQ(library->authorizationStatus(Level::readWrite), row.readWrite) << row.what;
        // A level with an answer is not asked again.
        awaitFuture(library->requestAuthorization(row.askedFirst));
        EXPECT_EQ(user.asked.size(), 1U) << row.what;
    }
}

// The one answer earlier versions stored still counts, for adding only.
TEST_F(PhotoAccess, TheOldSingleAnswerMeansAddingOnly) {
    // The index made, as by an earlier run.
    auto earlier = openLibrary();
    earlier->openInBackground();
    earlier.reset();
    sqlite3* raw = nullptr;
    const QByteArray index = QFile::encodeName(folder.filePath(QStringLiteral("Library/Photos.sqlite")));
    ASSERT_EQ(sqlite3_open(index.constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO settings (key, value) VALUES ('authorization', 'addOnly')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    const auto library = openLibrary();
    EXPECT_EQ(library->authorizationStatus(Level::addOnly), Status::authorized);
    EXPECT_EQ(library->authorizationStatus(Level::readWrite), Status::notDetermined);
}

// After "Add Photos Only", deleting asks for full access once, then for a
// confirmation of the count; declining deletes nothing.
TEST_F(PhotoAccess, DeletingAfterAddingOnlyAsksForFullAccessAndAConfirmation) {
    user.answers = {PhotosGrant::addOnly, PhotosGrant::full};
    user.confirmations = {false, true};
    auto backend = openLibrary();
    PhotoLibrary library(*backend);
    const QString first = capture(QStringLiteral("Orlune-1.png"));
    const QString second = capture(QStringLiteral("Orlune-2.png"));
    for (const QString& file : {first, second}) {
        EXPECT_EQ(awaitFuture(library.save(CapturedAsset::make(file, CapturedAsset::Kind::still, CaptureMode::photo))),
                  PhotoLibrary::Destination::photosLibrary());
    }
    EXPECT_EQ(user.asked, std::vector{Level::addOnly});

    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({first, second})), 0) << "declined";
    EXPECT_EQ(user.asked, (std::vector{Level::addOnly, Level::readWrite}));
    EXPECT_EQ(backend->assets(PhotosScope::library).value().size(), 2U) << "nothing deleted";

    EXPECT_EQ(awaitFuture(library.deleteFromPhotos({first, second})), 2) << "confirmed";
    EXPECT_EQ(user.deletionCounts, (std::vector{2, 2}));
    EXPECT_EQ(user.asked.size(), 2U) << "full access is asked for once";
    EXPECT_TRUE(backend->assets(PhotosScope::library).value().empty());
}

// After "Add Photos Only", the Hidden listing asks for full access; refused,
// its sentence says how to allow it, and choosing the place again asks again.
TEST_F(PhotoAccess, ListingsAskForFullAccessAndAgainAfterARefusal) {
    user.answers = {PhotosGrant::addOnly, PhotosGrant::denied, PhotosGrant::full};
    auto backend = openLibrary();
    awaitFuture(backend->requestAuthorization(Level::addOnly));
    PhotosAlbums albums(*backend);

    awaitFuture(albums.load(PhotosAlbums::Section::hidden));
    EXPECT_EQ(user.asked, (std::vector{Level::addOnly, Level::readWrite}));
    EXPECT_EQ(albums.unavailable(),
              QStringLiteral("Orlune needs access to your Photos library to show Hidden. "
                             "You can grant it when you choose Hidden again."));

    awaitFuture(albums.load(PhotosAlbums::Section::hidden));
    EXPECT_EQ(user.asked.size(), 3U);
    EXPECT_FALSE(albums.unavailable().has_value());
    EXPECT_EQ(backend->authorizationStatus(Level::readWrite), Status::authorized);
}

}  // namespace
