/*
 * Loads the Hidden and Recently Deleted sections from a fake backend and checks what the albums
 * object then shows: entries, the sentence for missing access, and the loading flag. A test sets
 * the read and write status and the fake's asset list, waits for load, and reads the result. The
 * clock is passed in and fixed, so the days left for deleted assets can be compared with exact
 * numbers.
 */
#include "library/photos_albums.h"

#include "support/await_future.h"
#include "support/fakes/fake_photos_backend.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Section = PhotosAlbums::Section;

const QDateTime kNow(QDate(2026, 6, 30), QTime(10, 0), Qt::UTC);

// Hidden state and deletion date keep their defaults; a test that needs the asset in a section
// sets them afterwards.
PhotosAsset asset(const QString& id, std::optional<QDateTime> created, PhotosMediaType type = PhotosMediaType::image) {
    PhotosAsset a;
    a.id = id;
    a.created = created;
    a.mediaType = type;
    return a;
}

class PhotosAlbumsTest : public ::testing::Test {
protected:
    // Read and write access is the level that loading checks, so tests start with it granted and
    // lower it themselves.
    void SetUp() override { backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized; }

    FakePhotosBackend backend;
    PhotosAlbums albums{backend, [] { return kNow; }};
};

TEST_F(PhotosAlbumsTest, SectionsAreNamedByTheirRawValues) {
    EXPECT_EQ(PhotosAlbums::toRaw(Section::recentlyDeleted), QStringLiteral("Recently Deleted"));
    EXPECT_EQ(PhotosAlbums::toRaw(Section::hidden), QStringLiteral("Hidden"));
    EXPECT_EQ(PhotosAlbums::sectionFromRaw(QStringLiteral("Hidden")), Section::hidden);
    // Raw values are matched with their case, and an unknown one gives no section instead of a
    // default.
    EXPECT_EQ(PhotosAlbums::sectionFromRaw(QStringLiteral("hidden")), std::nullopt);
}

TEST_F(PhotosAlbumsTest, WithoutReadAccessShowsTheSentenceAndNoEntries) {
    for (const auto status : {PhotosAuthorization::limited, PhotosAuthorization::restricted}) {
        backend.status[PhotosAccessLevel::readWrite] = status;
        // A hidden asset is present, so an empty list can come from the missing access and not
        // from a lack of content.
        backend.assetList = {asset(QStringLiteral("h"), kNow)};
        backend.assetList[0].hidden = true;
        awaitFuture(albums.load(Section::hidden));
        EXPECT_TRUE(albums.entries().isEmpty());
        EXPECT_FALSE(albums.isLoading());
        EXPECT_EQ(albums.unavailable(),
                  QStringLiteral("Orlune needs access to your Photos library to show Hidden. You can grant it "
                                 "when you choose Hidden again."));
    }
    // Both statuses are decided answers; the question is kept for undecided access, as the next
    // test shows.
    EXPECT_TRUE(backend.prompts.empty());
}

TEST_F(PhotosAlbumsTest, UndecidedAccessIsAskedAndARefusalNamesTheSection) {
    backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::notDetermined;
    backend.answer = PhotosAuthorization::denied;
    awaitFuture(albums.load(Section::recentlyDeleted));
    EXPECT_EQ(backend.prompts, std::vector{PhotosAccessLevel::readWrite});
    EXPECT_TRUE(albums.unavailableText().contains(QStringLiteral("to show Recently Deleted.")));
}

TEST_F(PhotosAlbumsTest, HiddenListsHiddenAssetsWithoutCountdown) {
    // The first load leaves the sentence behind, so that the second has something to clear once
    // access is granted.
    backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::denied;
    awaitFuture(albums.load(Section::hidden));
    backend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    backend.assetList = {asset(QStringLiteral("movie"), kNow.addDays(-1), PhotosMediaType::video),
                         asset(QStringLiteral("shown"), kNow)};
    backend.assetList[0].hidden = true;
    // Attached after the refused load, whose own changes of the flag must not be counted.
    QSignalSpy loading(&albums, &PhotosAlbums::isLoadingChanged);

    awaitFuture(albums.load(Section::hidden));

    ASSERT_EQ(albums.entries().size(), 1);
    EXPECT_EQ(albums.entries()[0], (PhotosAlbums::Entry{QStringLiteral("movie"), kNow.addDays(-1), true, std::nullopt}));
    EXPECT_FALSE(albums.unavailable().has_value());
    EXPECT_EQ(loading.count(), 2) << "true while loading, then false";
}

TEST_F(PhotosAlbumsTest, EmptyHiddenSectionIsAnEmptyListWithoutSentence) {
    // Nothing hidden and no access both give an empty list; the absent sentence is what tells them
    // apart.
    awaitFuture(albums.load(Section::hidden));
    EXPECT_TRUE(albums.entries().isEmpty());
    EXPECT_FALSE(albums.unavailable().has_value());
}

TEST_F(PhotosAlbumsTest, RecentlyDeletedCountsThirtyDaysFromTheDeletion) {
    struct Case {
        QString id;
        std::optional<QDateTime> created;
        std::optional<QDateTime> deletedAt;
        std::optional<int> expected;
    };
    // The days left are thirty less the days since deletion, and the creation date plays no part.
    // Five days and one minute ago gives 30 - 5 = 25, as the extra minute costs no further day.
    // Deleted right now gives 30 although the picture is forty days old, and after exactly thirty
    // days the asset is still listed, with 0.
    const std::vector<Case> cases{
        {QStringLiteral("five days"), kNow.addYears(-2), kNow.addDays(-5).addSecs(-60), 25},
        {QStringLiteral("just now"), kNow.addDays(-40), kNow, 30},
        {QStringLiteral("thirty days"), kNow, kNow.addDays(-30), 0},
        {QStringLiteral("undated"), std::nullopt, kNow.addDays(-1), 29},
    };
    for (const Case& c : cases) {
        PhotosAsset a = asset(c.id, c.created);
        a.deletedAt = c.deletedAt;
        backend.assetList.push_back(a);
    }

    awaitFuture(albums.load(Section::recentlyDeleted));

    // Stops the test on a wrong count, because the loop below uses one index for both lists and
    // expects the backend's order.
    ASSERT_EQ(albums.entries().size(), static_cast<qsizetype>(cases.size()));
    for (qsizetype i = 0; i < albums.entries().size(); ++i) {
        EXPECT_EQ(albums.entries()[i].id, cases[i].id);
        EXPECT_EQ(albums.entries()[i].daysRemaining, cases[i].expected) << cases[i].id.toStdString();
    }
    EXPECT_EQ(albums.entries()[3].created, PhotosAlbums::kDistantPast);
}

TEST_F(PhotosAlbumsTest, ThumbnailOfAGoneAssetIsNone) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The fake finds pictures by asset id. The second request uses an id without a picture and
    // must give no value, not an empty image.
    backend.thumbnails[QStringLiteral("there")] = picture;
    const auto found = awaitFuture(albums.thumbnail({QStringLiteral("there"), kNow, false, {}}, QSize(320, 240)));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), QSize(320, 240));
    EXPECT_FALSE(awaitFuture(albums.thumbnail({QStringLiteral("gone"), kNow, false, {}}, QSize(320, 240))).has_value());
}

}  // namespace
