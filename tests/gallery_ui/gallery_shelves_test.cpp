/*
 * Drives the gallery screen in a window and checks what follows when the user moves between live
 * captures, deleted captures and hidden photos. Most tests copy files straight into the trash
 * folder or add assets to a fake photos backend, then choose a shelf by chip or controller, since
 * that choice is what makes the screen read its source again. Work that finishes later is awaited
 * with spinUntil before the widgets are checked. Day counts rest on a fixed clock, so they do not
 * depend on the date of the run.
 */
#include "gallery_fixture.h"
#include "support/quiet_period.h"

#include "core/time_scale.h"
#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/deleted_shelf.h"
#include "gallery_ui/hero_card.h"
#include "gallery_ui/photos_shelf.h"
#include "gallery_ui/shelf_picker.h"
#include "library/gallery.h"
#include "library/trash.h"
#include "support/spin_until.h"
#include "ui/controls/capsule_button.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The screen's trash clock returns this same instant, so an age given as an offset from it yields
// an exact badge.
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Puts a copy of `source` into Recently Deleted as if deleted at `when`.
QString putInTrash(const QString& source, const QString& originalName, const QDateTime& when) {
    // The deletion second and the original name together form the stored name. QFile::copy never
    // overwrites, so a second call with the same pair leaves one file in the trash, and the source
    // stays where it was.
    const QString stored = QDir(Trash::directory()).filePath(Trash::storedName(when.toSecsSinceEpoch(), originalName));
    QFile::copy(source, stored);
    return stored;
}

// Looks through the top-level widgets because a message box is a window of its own. Null means
// that no box is visible, which one test relies on as proof that no question was asked.
QMessageBox* openMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

class Shelves : public ::testing::Test {
protected:
    void SetUp() override {
        // Two live captures are the baseline for later counts: one put back makes three.
        photo = GalleryFixture::writeCapture(QStringLiteral("Orlune-10.jpg"), 1'700'000'010);
        movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-20.mov"), 1'700'000'020);
        ASSERT_TRUE(fixture.refreshTo(2));
    }
    GalleryScreen& open(int width = 900) {
        GalleryScreen::Options options;
        // Set before the screen is opened, so its first reading of the trash already uses the
        // fixed time.
        options.trashClock = [] { return kNow; };
        return fixture.open(std::move(options), width);
    }
    static QString badge(QWidget* cell) {
        auto* label = cell->findChild<QLabel*>(QStringLiteral("daysLeft"));
        // A missing label gives an empty string, so the caller's comparison fails instead of
        // dereferencing null.
        return label ? label->text() : QString();
    }

    // Declared ahead of the fixture so that it is constructed first and destroyed last, covering
    // the fixture's whole life.
    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
    QString photo, movie;
};

TEST_F(Shelves, EveryChipTapResetsTheSelectionAndReloads) {
    GalleryScreen& tab = open();
    ShelfPicker* picker = fixture.part<ShelfPicker>();
    putInTrash(photo, QStringLiteral("Orlune-1.jpg"), kNow);
    // Each pass adds a file after its tap, so the count proves a fresh read: the first tap finds
    // Orlune-1 and the second finds Orlune-1 and Orlune-2.
    for (int tap = 0; tap < 2; ++tap) {
        // Selection mode is switched on before each tap, giving the tap something to clear. The
        // toggle works on both passes because the previous tap left the mode off.
        tab.controller().toggleSelecting();
        tab.controller().selectAll();
        QTest::mouseClick(picker->chips().at(1), Qt::LeftButton);
        EXPECT_EQ(tab.controller().shelf(), GalleryShelf::deleted());
        EXPECT_FALSE(tab.controller().selecting());
        EXPECT_TRUE(tab.controller().selection().isEmpty());
        EXPECT_EQ(tab.controller().trash().entries().size(), tap + 1) << "the trash is read again on every tap";
        EXPECT_TRUE(fixture.part<DeletedShelf>()->isVisible());
        EXPECT_FALSE(tab.shelfView()->isVisible());
        // On the second pass this name and second already exist, so nothing is added and the final
        // count stays at two.
        putInTrash(photo, QStringLiteral("Orlune-2.jpg"), kNow);
    }
    EXPECT_EQ(tab.controller().trash().entries().size(), 2);

    // Access has to be granted before the tap, because the tap is what starts loading the hidden
    // section.
    fixture.shell.photosBackend.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    PhotosAsset hidden;
    hidden.id = QStringLiteral("h1");
    hidden.hidden = true;
    fixture.shell.photosBackend.assetList.push_back(hidden);
    QTest::mouseClick(picker->chips().at(2), Qt::LeftButton);
    // Waits for loading to end as well as for the tile, so that the next tap starts from an idle
    // model and not in the middle of the first load.
    ASSERT_TRUE(spinUntil([&] { return fixture.part<PhotosShelf>()->tiles().size() == 1 && !tab.controller().albums().isLoading(); }));
    // push_back stored a copy, so changing the id here leaves h1 in the list and adds a second
    // asset.
    hidden.id = QStringLiteral("h2");
    fixture.shell.photosBackend.assetList.push_back(hidden);
    QTest::mouseClick(picker->chips().at(2), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return fixture.part<PhotosShelf>()->tiles().size() == 2; })) << "a re-tap reloads the section";
}

TEST_F(Shelves, RecentlyDeletedCountsDaysAndItems) {
    GalleryScreen& tab = open();
    // 29.5 days is 2,548,800 seconds, leaving half a day out of thirty. The badge counts a part
    // day as a whole one, hence 1d; a deletion one minute old likewise still shows 30d.
    putInTrash(photo, QStringLiteral("Orlune-1.jpg"), kNow.addSecs(-qint64(29.5 * 86400)));
    tab.controller().chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(fixture.part<DeletedShelf>()->cells().size(), 1);
    EXPECT_EQ(badge(fixture.part<DeletedShelf>()->cells().first()), "1d left");
    EXPECT_TRUE(fixture.part<DeletedShelf>()->headerText().startsWith(QStringLiteral("1 item · ")));

    putInTrash(movie, QStringLiteral("Orlune-2.mov"), kNow.addSecs(-60));
    // Choosing the shelf that is already showing reads the trash again, just as tapping its chip
    // does.
    tab.controller().chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(fixture.part<DeletedShelf>()->cells().size(), 2);
    EXPECT_TRUE(fixture.part<DeletedShelf>()->headerText().startsWith(QStringLiteral("2 items · ")));
    EXPECT_TRUE(badge(fixture.part<DeletedShelf>()->cells().first()).endsWith(QStringLiteral("30d left")))
        << "the newest deletion first, a movie with its glyph";
}

TEST_F(Shelves, RecentlyDeletedShowsOnlyTheTrash) {
    GalleryScreen& tab = open();
    putInTrash(photo, QStringLiteral("Orlune-1.jpg"), kNow);
    // The hero must have appeared first, or the check that it is hidden would also pass for one
    // that had never been shown.
    ASSERT_TRUE(spinUntil([&] { return tab.hero()->isVisibleTo(&tab); }));
    tab.controller().chooseShelf(GalleryShelf::deleted());
    EXPECT_FALSE(tab.hero()->isVisibleTo(&tab)) << "no live capture above the deleted ones";
    EXPECT_FALSE(tab.shelfView()->isVisibleTo(&tab));
    EXPECT_TRUE(fixture.part<DeletedShelf>()->isVisibleTo(&tab));
    tab.controller().chooseShelf(GalleryShelf::captures());
    EXPECT_TRUE(tab.hero()->isVisibleTo(&tab));
}

TEST_F(Shelves, PutBackDeleteAndEmptyNow) {
    GalleryScreen& tab = open();
    putInTrash(photo, QStringLiteral("Orlune-5.jpg"), kNow);
    // Ten seconds older, so it sorts second. Put Back on the first cell therefore takes Orlune-5
    // and leaves Orlune-6 for the delete step.
    putInTrash(photo, QStringLiteral("Orlune-6.jpg"), kNow.addSecs(-10));
    tab.controller().chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(fixture.part<DeletedShelf>()->cells().size(), 2);

    // Cancel on Empty Now keeps everything.
    fixture.part<DeletedShelf>()->emptyButton()->click();
    // The click has returned with the box still open, so the box must not block in an event loop
    // of its own; if it did, the test would never get here to press Cancel.
    QMessageBox* box = openMessageBox();
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_EQ(tab.controller().trash().entries().size(), 2);

    // Put Back: the capture is in the grid again (the gallery sees it by its folder watch).
    fixture.part<DeletedShelf>()->cells().at(0)->findChild<QAbstractButton*>(QStringLiteral("putBack"))->click();
    ASSERT_TRUE(spinUntil([&] { return tab.controller().trash().entries().size() == 1; }));
    // Two live captures plus the one put back make three.
    EXPECT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 3; }));
    tab.controller().chooseShelf(GalleryShelf::captures());
    EXPECT_EQ(tab.controller().captures().rowCount(), 3);

    // Delete asks nothing.
    tab.controller().chooseShelf(GalleryShelf::deleted());
    // Taken before the delete, because the entry holding the path is gone from the list
    // afterwards.
    const QString stored = tab.controller().trash().entries().first().url;
    fixture.part<DeletedShelf>()->cells().at(0)->findChild<QAbstractButton*>(QStringLiteral("destroy"))->click();
    ASSERT_TRUE(spinUntil([&] { return tab.controller().trash().entries().isEmpty(); }));
    EXPECT_EQ(openMessageBox(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_TRUE(fixture.part<DeletedShelf>()->showsEmptyState());
}

TEST_F(Shelves, WithEveryCaptureDeletedRecentlyDeletedIsStillReached) {
    putInTrash(photo, QStringLiteral("Orlune-10.jpg"), kNow);
    putInTrash(movie, QStringLiteral("Orlune-20.mov"), kNow);
    // The originals go after the copies are made, since putInTrash reads from them, and before the
    // screen opens, so that it starts out empty.
    QFile::remove(photo);
    QFile::remove(movie);
    ASSERT_TRUE(fixture.refreshTo(0));
    GalleryScreen& tab = open();
    ASSERT_TRUE(tab.showsEmptyState());
    // Looked up by name because the screen has two pickers, one in the empty state and one in the
    // strip.
    auto* picker = fixture.part<ShelfPicker>(QStringLiteral("emptyShelfPicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible()) << "the shelves are in reach from the empty state";

    QTest::mouseClick(picker->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(tab.controller().shelf(), GalleryShelf::deleted());
    // The gallery still holds no captures here, so the empty state depends on the chosen shelf as
    // well as on the count.
    EXPECT_FALSE(tab.showsEmptyState());
    auto* shelf = fixture.part<DeletedShelf>();
    ASSERT_NE(shelf, nullptr);
    EXPECT_TRUE(shelf->isVisible());
    EXPECT_FALSE(tab.hero()->isVisible());
    ASSERT_EQ(shelf->cells().size(), 2);

    // Putting one back keeps the user on the shelf; the captures chip then
    // shows it, and with the last one deleted again the empty state returns.
    shelf->cells().at(0)->findChild<QAbstractButton*>(QStringLiteral("putBack"))->click();
    ASSERT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 1; }));
    EXPECT_EQ(tab.controller().shelf(), GalleryShelf::deleted());
    EXPECT_TRUE(shelf->isVisible());
    auto* stripPicker = fixture.part<ShelfPicker>(QStringLiteral("shelfPicker"));
    QTest::mouseClick(stripPicker->chips().at(0), Qt::LeftButton);
    EXPECT_FALSE(tab.showsEmptyState());
    EXPECT_TRUE(tab.shelfView()->isVisible());

    // The path comes from the gallery, so the test assumes nothing about the name a restored file
    // gets. No refresh is asked for; the gallery has to notice the removal itself.
    QFile::remove(fixture.shell.gallery.items().first().url);
    ASSERT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().isEmpty(); }));
    EXPECT_TRUE(tab.showsEmptyState());
    EXPECT_EQ(picker->shelf(), GalleryShelf::captures()) << "both pickers show the same shelf";
}

TEST_F(Shelves, RecentlyDeletedTitlesShowWholeAtTheLeastWidth) {
    for (int index = 0; index < 5; ++index)
        putInTrash(photo, QStringLiteral("Orlune-%1.jpg").arg(index + 1), kNow.addSecs(-index));
    // The window's least width, and wider ones the cells share out differently.
    for (const int width : {600, 700, 900}) {
        // Each width opens the screen again, so the shelf and its cells are looked up afresh
        // inside the loop.
        GalleryScreen& tab = open(width);
        tab.controller().chooseShelf(GalleryShelf::deleted());
        auto* shelf = fixture.part<DeletedShelf>();
        ASSERT_EQ(shelf->cells().size(), 5);
        ASSERT_TRUE(spinUntil([&] { return shelf->cells().first()->width() > 0; }));
        // A first cell with a width does not mean the layout has settled; pending events are
        // handled before the buttons are measured.
        QApplication::processEvents();
        for (QWidget* cell : shelf->cells()) {
            for (const char* name : {"putBack", "destroy"}) {
                auto* button = cell->findChild<CapsuleButton*>(QLatin1String(name));
                ASSERT_NE(button, nullptr);
                const QFontMetricsF type(button->labelFont());
                // elidedText returns its input unchanged when it fits the given width, so equality
                // means that no letter of the title is cut.
                EXPECT_EQ(type.elidedText(button->text(), Qt::ElideRight, button->width()), button->text())
                    << name << " at " << width << " px: " << button->width() << " px wide";
                // Mapped to window coordinates, since a button can fit its cell while the cell
                // itself runs past the window's edge.
                const QRect onWindow(button->mapTo(fixture.window.get(), QPoint(0, 0)), button->size());
                EXPECT_LE(onWindow.right(), fixture.window->width()) << name << " at " << width << " px";
            }
        }
    }
}

TEST_F(Shelves, TheHiddenShelfFollowsTheLibrary) {
    FakePhotosBackend& photos = fixture.shell.photosBackend;
    photos.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::denied;
    photos.answer = PhotosAuthorization::denied;
    GalleryScreen& tab = open();
    tab.controller().chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return fixture.part<PhotosShelf>()->showing() == PhotosShelf::Showing::unavailable; }));
    EXPECT_EQ(fixture.part<PhotosShelf>()->message(), tab.controller().albums().unavailableText());
    auto* sentence = fixture.part<PhotosShelf>()->findChild<QLabel*>(QStringLiteral("unavailable"));
    ASSERT_NE(sentence, nullptr);
    // heightForWidth gives the height the wrapped text needs at the label's present width. The
    // layout may take several events to grant it.
    EXPECT_TRUE(spinUntil([&] { return sentence->height() >= sentence->heightForWidth(sentence->width()); }))
        << "every line of the sentence shows";
    EXPECT_NE(fixture.part<PhotosShelf>()->findChild<QLabel*>(QStringLiteral("lock")), nullptr);

    photos.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    GalleryScreen& again = open();
    again.controller().chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    // Access with no hidden assets is a state of its own, with its own message, apart from access
    // denied.
    ASSERT_TRUE(spinUntil([&] { return fixture.part<PhotosShelf>()->showing() == PhotosShelf::Showing::nothing; }));
    EXPECT_EQ(fixture.part<PhotosShelf>()->message(), "Nothing hidden.");

    for (const auto& [id, type] : {std::pair{"p", PhotosMediaType::image}, std::pair{"v", PhotosMediaType::video}}) {
        PhotosAsset asset;
        asset.id = QLatin1String(id);
        asset.mediaType = type;
        asset.hidden = true;
        photos.assetList.push_back(asset);
        // Each asset gets a picture, without which the last wait in this test could not end.
        photos.thumbnails[asset.id] = QImage(32, 24, QImage::Format_RGB32);
    }
    again.controller().chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return fixture.part<PhotosShelf>()->tiles().size() == 2; }));
    EXPECT_EQ(fixture.part<PhotosShelf>()->showing(), PhotosShelf::Showing::grid);
    int videos = 0;
    for (PhotosThumbnail* tile : fixture.part<PhotosShelf>()->tiles()) videos += tile->entry().isVideo ? 1 : 0;
    EXPECT_EQ(videos, 1);
    // Pictures arrive separately from the tiles, so a full grid is not yet proof that they have
    // loaded.
    EXPECT_TRUE(spinUntil([&] {
        for (PhotosThumbnail* tile : fixture.part<PhotosShelf>()->tiles())
            if (tile->image().isNull()) return false;
        return true;
    }));
}

TEST(PhotosTile, DropsAPictureForAnEntryItNoLongerShows) {
    FakePhotosBackend photos;
    // The widths differ, 8 against 16, so the final width tells which picture the tile kept.
    photos.thumbnails[QStringLiteral("a")] = QImage(8, 6, QImage::Format_RGB32);
    photos.thumbnails[QStringLiteral("b")] = QImage(16, 12, QImage::Format_RGB32);
    PhotosAlbums albums(photos);
    PhotosThumbnail tile({QStringLiteral("a"), {}, false, std::nullopt}, albums);
    tile.show();  // asks for a
    tile.setEntry({QStringLiteral("b"), {}, false, std::nullopt});  // asks for b
    ASSERT_TRUE(spinUntil([&] { return !tile.image().isNull(); }));
    // The wait above ends at the first picture to arrive. This pause gives a late one for a the
    // chance to replace b's, which the width check would then reveal.
    waitProvingNothing(std::chrono::milliseconds(50));
    EXPECT_EQ(tile.image().width(), 16) << "a's late picture was dropped";
}

}  // namespace
