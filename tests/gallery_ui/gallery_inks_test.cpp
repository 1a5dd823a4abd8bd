// The gallery's texts and its movie's play button in both schemes, the scheme
// switched while the tab is shown: each text is written in its colour of the
// scheme it now shows in, read from the pixels it draws. The tab is kept in
// pictures for a person to look at, a pair per scheme.
#include "gallery_fixture.h"
#include "support/widget_pictures.h"

#include "library/thumbnail_cache.h"
#include "library/trash.h"
#include "ui/painting/palette.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// `top` (translucent or not) laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// How near the label's text comes to `ink`: drawn on the scheme's sheet, the
// least distance of a pixel from the ink laid on that sheet.
int inkDistance(QLabel& label, const QColor& ink, ColorScheme scheme) {
    const QColor sheet = Palette::sheet().resolved(scheme);
    QImage picture(label.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(sheet);
    label.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor wanted = over(ink, sheet);
    int best = 3 * 255;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor seen = picture.pixelColor(x, y);
            best = std::min(best, std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                                      std::abs(seen.blue() - wanted.blue()));
        }
    return best;
}

TEST(GalleryInks, TheTabsTextsFollowASchemeSwitchedWhileShown) {
    QLocale::setDefault(QLocale::c());
    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
    const QString photo = GalleryFixture::writeCapture(QStringLiteral("Orlune-100.jpg"), 1'700'000'100);
    const QString movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-300.mov"), 1'700'000'300);
    ASSERT_TRUE(fixture.refreshTo(2));
    QFile::copy(photo, QDir(Trash::directory()).filePath(Trash::storedName(kNow.toSecsSinceEpoch() - 3600, "Orlune-1.jpg")));

    GalleryScreen::Options options;
    options.trashClock = [] { return kNow; };
    GalleryScreen& tab = fixture.open(options);
    ThumbnailCache& thumbnails = fixture.shell.thumbnails;
    ASSERT_TRUE(spinUntil([&] { return thumbnails.contains(photo) && thumbnails.contains(movie); }));
    const auto keep = [&](const QString& name) {
        EXPECT_TRUE(keepPicture(settledPicture(*fixture.window), QStringLiteral("gallery_inks"), name));
    };

    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        tab.controller().chooseShelf(GalleryShelf::captures());
        tab.controller().toggleSelecting();
        tab.controller().click(fixture.shell.gallery.items().at(0));
        // Switched while the count and the shelves are shown.
        Palette::applyColorScheme(fixture.window.get(), scheme);
        keep(QStringLiteral("selecting") + suffix);
        auto* count = fixture.part<QLabel>(QStringLiteral("selectionCount"));
        ASSERT_NE(count, nullptr);
        EXPECT_LE(inkDistance(*count, Palette::chrome().resolved(scheme), scheme), 40)
            << "the count of a selection is written in chrome";
        auto* total = fixture.part<QLabel>(QStringLiteral("stripCount"));
        ASSERT_NE(total, nullptr);
        EXPECT_LE(inkDistance(*total, Palette::dim().resolved(scheme), scheme), 40)
            << "the shelf's count and size are written in dim";
        tab.controller().toggleSelecting();
        tab.controller().click(fixture.shell.gallery.items().at(0));  // the movie, featured
        keep(QStringLiteral("hero-movie") + suffix);

        tab.controller().chooseShelf(GalleryShelf::deleted());
        ASSERT_TRUE(fixture.awaitDeletedPictures()) << "the deleted photo's picture";
        keep(QStringLiteral("deleted") + suffix);
        auto* header = fixture.part<QLabel>(QStringLiteral("deletedHeader"));
        ASSERT_NE(header, nullptr);
        EXPECT_LE(inkDistance(*header, Palette::dim().resolved(scheme), scheme), 40)
            << "the shelf's header is written in dim";
    }
    QLocale::setDefault(QLocale::system());
}

}  // namespace
