// The Recently Deleted shelf's tiles as the window draws them: each deleted
// file's picture appears by itself once loaded, with no other event to prompt
// it, filling its tile four by three across the whole width of its cell,
// directly at the cell's top, its corners rounded.
#include "gallery_fixture.h"
#include "support/media/test_media.h"

#include "gallery_ui/deleted_shelf.h"
#include "library/trash.h"
#include "support/spin_until.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
// A colour the gallery draws nowhere else.
const QColor kPictureColour(40, 90, 220);

// A 4:3 photo of kPictureColour put into Recently Deleted as `name`.
void putPhotoInTrash(const QString& name) {
    const QString stored = QDir(Trash::directory()).filePath(Trash::storedName(kNow.toSecsSinceEpoch(), name));
    ASSERT_TRUE(TestMedia::writeJpeg(stored, TestMedia::picture(QSize(400, 300), kPictureColour)));
}

bool showsPicture(const QImage& window, const QPoint& pixel) {
    const QColor seen = window.pixelColor(pixel);
    return std::abs(seen.red() - kPictureColour.red()) + std::abs(seen.green() - kPictureColour.green()) +
               std::abs(seen.blue() - kPictureColour.blue()) <=
           30;
}

// Where the window shows the photo's colour: the bounds of those pixels.
QRect pictureBounds(const QImage& window) {
    QRect bounds;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            if (showsPicture(window, QPoint(x, y))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The tile of the shelf's first cell as the layout means it: the cell's
// width, three quarters of it high, at the cell's top-left corner.
QRect intendedTile(const GalleryFixture& fixture) {
    const QList<QWidget*> cells = fixture.part<DeletedShelf>()->cells();
    if (cells.isEmpty() || !cells.first()->isVisible()) return {};
    QWidget* cell = cells.first();
    return {cell->mapTo(fixture.window.get(), QPoint(0, 0)), QSize(cell->width(), cell->width() * 3 / 4)};
}

bool near(const QRect& seen, const QRect& meant) {
    return !meant.isEmpty() && std::abs(seen.left() - meant.left()) <= 1 && std::abs(seen.top() - meant.top()) <= 1 &&
           std::abs(seen.right() - meant.right()) <= 1 && std::abs(seen.bottom() - meant.bottom()) <= 1;
}

struct Arrival {
    const char* name;
    bool deletedBeforeTheShelfShows;
    int windowWidth;
};

class DeletedTilePicture : public ::testing::TestWithParam<Arrival> {
protected:
    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
};

TEST_P(DeletedTilePicture, FillsItsRoundedTileFourByThreeOnceLoaded) {
    const Arrival arrival = GetParam();
    if (arrival.deletedBeforeTheShelfShows) putPhotoInTrash(QStringLiteral("Orlune-1.jpg"));
    GalleryScreen::Options options;
    options.trashClock = [] { return kNow; };
    GalleryScreen& tab = fixture.open(std::move(options), arrival.windowWidth);
    tab.controller().chooseShelf(GalleryShelf::deleted());
    if (!arrival.deletedBeforeTheShelfShows) {
        ASSERT_TRUE(spinUntil([&] { return fixture.part<DeletedShelf>()->showsEmptyState(); }));
        putPhotoInTrash(QStringLiteral("Orlune-1.jpg"));
        tab.controller().chooseShelf(GalleryShelf::deleted());  // the chip tapped again reads the trash
    }
    ASSERT_EQ(fixture.part<DeletedShelf>()->cells().size(), 1);

    QImage window;
    QRect seen;
    QRect meant;
    const bool drawn = spinUntil([&] {
        window = fixture.window->grab().toImage();
        seen = pictureBounds(window);
        meant = intendedTile(fixture);
        return near(seen, meant);
    });
    ASSERT_TRUE(drawn) << "the photo is drawn over " << seen.x() << "," << seen.y() << " " << seen.width() << "x"
                       << seen.height() << " px; its tile is " << meant.x() << "," << meant.y() << " "
                       << meant.width() << "x" << meant.height() << " px";
    // The photo's own top-left corner is black; the other corners are its colour.
    for (const QPoint corner : {seen.topRight(), seen.bottomRight()}) {
        EXPECT_FALSE(showsPicture(window, corner)) << "the corner at " << corner.x() << "," << corner.y() << " is cut round";
        const QPoint inward = corner + QPoint(-10, corner.y() == seen.top() ? 10 : -10);
        EXPECT_TRUE(showsPicture(window, inward)) << "the picture reaches " << inward.x() << "," << inward.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, DeletedTilePicture,
                         ::testing::Values(Arrival{"deletedFirst", true, 900}, Arrival{"deletedWhileShown", false, 900},
                                           Arrival{"leastWidth", true, 600}),
                         [](const ::testing::TestParamInfo<Arrival>& info) { return std::string(info.param.name); });

}  // namespace
