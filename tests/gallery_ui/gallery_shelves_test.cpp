#include "gallery_fixture.h"

#include "core/time_scale.h"
#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/deleted_shelf.h"
#include "gallery_ui/photos_shelf.h"
#include "gallery_ui/shelf_picker.h"
#include "library/gallery.h"
#include "library/trash.h"
#include "support/spin_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Puts a copy of `source` into Recently Deleted as if deleted at `when`.
QString putInTrash(const QString& source, const QString& originalName, const QDateTime& when) {
    const QString stored = QDir(Trash::directory()).filePath(Trash::storedName(when.toSecsSinceEpoch(), originalName));
    QFile::copy(source, stored);
    return stored;
}

QMessageBox* openMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

class Shelves : public ::testing::Test {
protected:
    void SetUp() override {
        photo = GalleryFixture::writeCapture(QStringLiteral("Orlune-10.jpg"), 1'700'000'010);
        movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-20.mov"), 1'700'000'020);
        ASSERT_TRUE(fixture.refreshTo(2));
    }
    GalleryScreen& open() {
        GalleryScreen::Options options;
        options.trashClock = [] { return kNow; };
        return fixture.open(std::move(options));
    }
    static QString badge(QWidget* cell) {
        auto* label = cell->findChild<QLabel*>(QStringLiteral("daysLeft"));
        return label ? label->text() : QString();
    }

    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
    QString photo, movie;
};

TEST_F(Shelves, EveryChipTapResetsTheSelectionAndReloads) {
    GalleryScreen& tab = open();
    ShelfPicker* picker = tab.shelfPicker();
    putInTrash(photo, QStringLiteral("Orlune-1.jpg"), kNow);
    for (int tap = 0; tap < 2; ++tap) {
        tab.toggleSelecting();
        tab.selectAll();
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->chipRect(1).center());
        EXPECT_EQ(tab.shelf(), GalleryShelf::deleted());
        EXPECT_FALSE(tab.selecting());
        EXPECT_TRUE(tab.selection().isEmpty());
        EXPECT_EQ(tab.trash().entries().size(), tap + 1) << "the trash is read again on every tap";
        EXPECT_TRUE(tab.deletedShelf()->isVisible());
        EXPECT_FALSE(tab.shelfView()->isVisible());
        putInTrash(photo, QStringLiteral("Orlune-2.jpg"), kNow);
    }
    EXPECT_EQ(tab.trash().entries().size(), 2);

    fixture.shell.photosBackend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    PhotosAsset hidden;
    hidden.id = QStringLiteral("h1");
    hidden.hidden = true;
    fixture.shell.photosBackend.assetList.push_back(hidden);
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->chipRect(2).center());
    ASSERT_TRUE(spinUntil([&] { return tab.photosShelf()->tiles().size() == 1 && !tab.albums().isLoading(); }));
    hidden.id = QStringLiteral("h2");
    fixture.shell.photosBackend.assetList.push_back(hidden);
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->chipRect(2).center());
    EXPECT_TRUE(spinUntil([&] { return tab.photosShelf()->tiles().size() == 2; })) << "a re-tap reloads the section";
}

TEST_F(Shelves, RecentlyDeletedCountsDaysAndItems) {
    GalleryScreen& tab = open();
    putInTrash(photo, QStringLiteral("Orlune-1.jpg"), kNow.addSecs(-qint64(29.5 * 86400)));
    tab.chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(tab.deletedShelf()->cells().size(), 1);
    EXPECT_EQ(badge(tab.deletedShelf()->cells().first()), "1d left");
    EXPECT_TRUE(tab.deletedShelf()->headerText().startsWith(QStringLiteral("1 item · ")));

    putInTrash(movie, QStringLiteral("Orlune-2.mov"), kNow.addSecs(-60));
    tab.chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(tab.deletedShelf()->cells().size(), 2);
    EXPECT_TRUE(tab.deletedShelf()->headerText().startsWith(QStringLiteral("2 items · ")));
    EXPECT_TRUE(badge(tab.deletedShelf()->cells().first()).endsWith(QStringLiteral("30d left")))
        << "the newest deletion first, a movie with its glyph";
}

TEST_F(Shelves, PutBackDeleteAndEmptyNow) {
    GalleryScreen& tab = open();
    putInTrash(photo, QStringLiteral("Orlune-5.jpg"), kNow);
    putInTrash(photo, QStringLiteral("Orlune-6.jpg"), kNow.addSecs(-10));
    tab.chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(tab.deletedShelf()->cells().size(), 2);

    // Cancel on Empty Now keeps everything.
    tab.deletedShelf()->emptyButton()->click();
    QMessageBox* box = openMessageBox();
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_EQ(tab.trash().entries().size(), 2);

    // Put Back: the capture is in the grid again (the gallery sees it by its folder watch).
    tab.deletedShelf()->cells().at(0)->findChild<QPushButton*>(QStringLiteral("putBack"))->click();
    ASSERT_TRUE(spinUntil([&] { return tab.trash().entries().size() == 1; }));
    EXPECT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 3; }));
    tab.chooseShelf(GalleryShelf::captures());
    EXPECT_EQ(tab.captureModel().rowCount(), 3);

    // Delete asks nothing.
    tab.chooseShelf(GalleryShelf::deleted());
    const QString stored = tab.trash().entries().first().url;
    tab.deletedShelf()->cells().at(0)->findChild<QPushButton*>(QStringLiteral("destroy"))->click();
    ASSERT_TRUE(spinUntil([&] { return tab.trash().entries().isEmpty(); }));
    EXPECT_EQ(openMessageBox(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_TRUE(tab.deletedShelf()->showsEmptyState());
}

TEST_F(Shelves, TheHiddenShelfFollowsTheLibrary) {
    FakePhotosBackend& photos = fixture.shell.photosBackend;
    photos.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::denied;
    photos.answer = PhotosAuthorization::denied;
    GalleryScreen& tab = open();
    tab.chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return tab.photosShelf()->showing() == PhotosShelf::Showing::unavailable; }));
    EXPECT_EQ(tab.photosShelf()->message(), tab.albums().unavailableText());
    auto* sentence = tab.photosShelf()->findChild<QLabel*>(QStringLiteral("unavailable"));
    ASSERT_NE(sentence, nullptr);
    EXPECT_TRUE(spinUntil([&] { return sentence->height() >= sentence->heightForWidth(sentence->width()); }))
        << "every line of the sentence shows";
    EXPECT_NE(tab.photosShelf()->findChild<QLabel*>(QStringLiteral("lock")), nullptr);

    photos.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    GalleryScreen& again = open();
    again.chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return again.photosShelf()->showing() == PhotosShelf::Showing::nothing; }));
    EXPECT_EQ(again.photosShelf()->message(), "Nothing hidden.");

    for (const auto& [id, type] : {std::pair{"p", PhotosMediaType::image}, std::pair{"v", PhotosMediaType::video}}) {
        PhotosAsset asset;
        asset.id = QLatin1String(id);
        asset.mediaType = type;
        asset.hidden = true;
        photos.assetList.push_back(asset);
        photos.thumbnails[asset.id] = QImage(32, 24, QImage::Format_RGB32);
    }
    again.chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return again.photosShelf()->tiles().size() == 2; }));
    EXPECT_EQ(again.photosShelf()->showing(), PhotosShelf::Showing::grid);
    int videos = 0;
    for (PhotosThumbnail* tile : again.photosShelf()->tiles()) videos += tile->entry().isVideo ? 1 : 0;
    EXPECT_EQ(videos, 1);
    EXPECT_TRUE(spinUntil([&] {
        for (PhotosThumbnail* tile : again.photosShelf()->tiles())
            if (tile->image().isNull()) return false;
        return true;
    }));
}

TEST(PhotosTile, DropsAPictureForAnEntryItNoLongerShows) {
    FakePhotosBackend photos;
    photos.thumbnails[QStringLiteral("a")] = QImage(8, 6, QImage::Format_RGB32);
    photos.thumbnails[QStringLiteral("b")] = QImage(16, 12, QImage::Format_RGB32);
    PhotosAlbums albums(photos);
    PhotosThumbnail tile({QStringLiteral("a"), {}, false, std::nullopt}, albums);
    tile.show();  // asks for a
    tile.setEntry({QStringLiteral("b"), {}, false, std::nullopt});  // asks for b
    ASSERT_TRUE(spinUntil([&] { return !tile.image().isNull(); }));
    QTest::qWait(50);
    EXPECT_EQ(tile.image().width(), 16) << "a's late picture was dropped";
}

}  // namespace
