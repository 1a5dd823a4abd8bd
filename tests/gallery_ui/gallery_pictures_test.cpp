// Pictures of the tab for a person to look at, written into the build
// folder: the grid, the list, the hero with a movie, selecting with a
// message, Recently Deleted and the hidden shelf. Each is taken once what the
// tab shows has settled (pictures loaded, the movie's first frame in), so two
// builds can be compared pixel for pixel.
#include "gallery_fixture.h"
#include "support/widget_pictures.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "library/thumbnail_cache.h"
#include "library/trash.h"
#include "media/movies/movie_player.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

TEST(GalleryPictures, TheTabIsWrittenOutForAPersonToLookAt) {
    QLocale::setDefault(QLocale::c());
    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
    const QString photo = GalleryFixture::writeCapture(QStringLiteral("Orlune-100.jpg"), 1'700'000'100);
    const QString heif = GalleryFixture::writeCapture(QStringLiteral("Orlune-200.heic"), 1'700'000'200);
    const QString movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-300.mov"), 1'700'000'300);
    ASSERT_TRUE(fixture.refreshTo(3));
    QFile::copy(photo, QDir(Trash::directory()).filePath(Trash::storedName(kNow.toSecsSinceEpoch() - 3600, "Orlune-1.jpg")));
    const auto write = [&](const char* name) {
        EXPECT_TRUE(keepPicture(settledPicture(*fixture.window), QStringLiteral("gallery"), QString::fromLatin1(name)));
    };

    GalleryScreen::Options options;
    options.trashClock = [] { return kNow; };
    GalleryScreen& tab = fixture.open(options);
    ThumbnailCache& thumbnails = fixture.shell.thumbnails;
    ASSERT_TRUE(spinUntil([&] {
        return thumbnails.contains(photo) && thumbnails.contains(heif) && thumbnails.contains(movie);
    })) << "every tile's picture";
    write("gallery-hero-movie.png");

    tab.controller().click(fixture.shell.gallery.items().at(1));  // the HEIF photo
    write("gallery-grid.png");
    fixture.shell.preferences.setGalleryLayout(GalleryLayout::list);
    write("gallery-list.png");
    fixture.shell.preferences.setGalleryLayout(GalleryLayout::grid);
    tab.controller().toggleSelecting();
    tab.controller().click(fixture.shell.gallery.items().at(0));
    tab.controller().setExportMessage(QStringLiteral("Orlune-9.jpg could not be moved to Recently Deleted."));
    write("gallery-selecting.png");
    tab.controller().toggleSelecting();
    tab.controller().setExportMessage(std::nullopt);

    tab.controller().chooseShelf(GalleryShelf::deleted());
    ASSERT_TRUE(fixture.awaitDeletedPictures()) << "the deleted photo's picture";
    write("gallery-deleted.png");
    tab.controller().chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return !tab.controller().albums().isLoading(); }));
    write("gallery-hidden.png");
    QLocale::setDefault(QLocale::system());
}

}  // namespace
