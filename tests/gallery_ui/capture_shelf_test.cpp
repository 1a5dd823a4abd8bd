#include "core/thumbnail_source.h"
#include "gallery_ui/capture_cells.h"
#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/hero_card.h"
#include "media/movies/movie_player.h"
#include "support/picture_checks.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

GalleryItem capture(const QString& name, qint64 bytes = 10) {
    GalleryItem item;
    item.url = QStringLiteral("/captures/Orlune-%1.jpg").arg(name);
    item.created = QDateTime::fromSecsSinceEpoch(1'700'000'000 + name.size());
    item.bytes = bytes;
    return item;
}

QList<GalleryItem> captures(const QString& names) {
    QList<GalleryItem> items;
    for (const QChar name : names) items.append(capture(name));
    return items;
}

QString namesOf(const CaptureListModel& model) {
    QString names;
    for (const GalleryItem& item : model.items()) names.append(item.url.at(item.url.size() - 5));
    return names;
}

// A refresh is taken in by identity, with row moves, inserts and removes (never
// a reset); rows that keep their file but changed are updated in place, and
// lookups by file see the new rows.
TEST(CaptureListModel, TakesInANewListByIdentity) {
    struct Case {
        const char* before;
        const char* after;
    } const cases[] = {
        {"", "abc"},     {"abc", ""},       {"abc", "abc"},     {"abc", "xabc"},   {"abc", "abcx"},
        {"abcd", "acd"}, {"abcd", "bcda"},  {"abcd", "dabc"},   {"abcdef", "xbcyf"}, {"abcdef", "fedcba"},
        {"abcd", "wxyz"}, {"abcde", "xyabe"}, {"abc", "ab"},    {"abc", "bc"},
    };
    for (const Case& test : cases) {
        CaptureListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setItems(captures(QString::fromLatin1(test.before)));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setItems(captures(QString::fromLatin1(test.after)));
        EXPECT_EQ(namesOf(model), QString::fromLatin1(test.after)) << test.before << " → " << test.after;
        EXPECT_EQ(resets.count(), 0);
        for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(model.rowOf(model.item(row).url), row) << test.after;
        EXPECT_EQ(model.rowOf(capture(QStringLiteral("q")).url), -1);
    }
}

TEST(CaptureListModel, AChangedFileUpdatesOnlyItsRow) {
    CaptureListModel model;
    QList<GalleryItem> items = captures(QStringLiteral("abcdefgh"));
    model.setItems(items);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    items[5].bytes = 999;
    items[6].bytes = 998;
    items[1].bytes = 997;
    model.setItems(items);
    EXPECT_EQ(inserted.count() + removed.count(), 0);
    ASSERT_EQ(changed.count(), 2) << "row 1, then rows 5 to 6";
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 5);
    EXPECT_EQ(changed.at(1).at(1).toModelIndex().row(), 6);
    EXPECT_EQ(model.item(5).bytes, 999);

    // A new capture on top and a change further down, in one refresh.
    items.prepend(capture(QStringLiteral("n")));
    items[8].bytes = 5;
    changed.clear();
    model.setItems(items);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 8);
    EXPECT_EQ(model.item(8).bytes, 5);
}

// Pictures by file, each of one colour; a file's picture can be replaced.
class ColourSource final : public ThumbnailSource {
public:
    QImage thumbnail(const QString& url, bool) override { return pictures.value(url); }
    bool contains(const QString& url) const override { return pictures.contains(url); }
    bool isFailed(const QString&) const override { return false; }
    void set(const QString& url, const QColor& colour) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        pictures.insert(url, picture);
        Q_EMIT changed(url);
    }
    QHash<QString, QImage> pictures;
};

QColor centreOf(CaptureShelfView& view, int row) {
    const QImage shot = view.grab().toImage();
    const QPoint centre = view.cellRect(row).center();
    return shot.pixelColor(centre.x(), centre.y() - 20);  // above the caption's band
}

// Tiles keep their drawing between paints: a picture that changes for a file
// (the file was rewritten) must show, not the kept drawing of the old one,
// and a tile scrolled out of view and back shows its picture again.
TEST(CaptureShelfView, TilesShowTheirCurrentPicture) {
    CaptureListModel model;
    model.setItems(captures(QStringLiteral("abcdefgh")));
    ColourSource source;
    for (const GalleryItem& item : model.items()) source.set(item.url, Qt::red);
    CaptureShelfView view(model, source);
    view.resize(600, view.heightForWidth(600));

    EXPECT_EQ(centreOf(view, 2), QColor(Qt::red));
    source.set(model.item(2).url, Qt::blue);
    EXPECT_EQ(centreOf(view, 2), QColor(Qt::blue)) << "the new picture, not the kept drawing";
    EXPECT_EQ(centreOf(view, 3), QColor(Qt::red));

    // Another view of the same files (a later visit) draws the same pictures.
    CaptureShelfView again(model, source);
    again.resize(300, again.heightForWidth(300));
    EXPECT_EQ(centreOf(again, 2), QColor(Qt::blue));
    EXPECT_EQ(centreOf(again, 7), QColor(Qt::red));
}

// A tile's time stands in white on a shade at the picture's foot that is dark
// enough for it on the lightest picture: beside the text, from the top of
// its letters to its foot, a white photo reads no lighter than the mid-grey
// on which white text keeps a 4.5:1 contrast.
TEST(CaptureShelfView, TheTimeReadsOnAWhitePicture) {
    CaptureListModel model;
    model.setItems(captures(QStringLiteral("a")));
    ColourSource source;
    source.set(model.item(0).url, Qt::white);
    CaptureShelfView view(model, source);
    view.resize(900, view.heightForWidth(900));
    const QImage shot = view.grab().toImage();
    const QRectF area = QRectF(view.cellRect(0)).adjusted(CaptureCells::kTileMargin, CaptureCells::kTileMargin,
                                                         -CaptureCells::kTileMargin, -CaptureCells::kTileMargin);
    const int x = int(area.right()) - 24;
    for (int y = int(area.bottom()) - 18; y <= int(area.bottom()) - 6; ++y)
        EXPECT_LE(shot.pixelColor(x, y).value(), 118) << "too light behind the time at row " << y;
    // The letters themselves stay white.
    int lightest = 0;
    for (int y = int(area.bottom()) - 18; y <= int(area.bottom()) - 6; ++y) {
        for (int dx = 9; dx < 40; ++dx) lightest = std::max(lightest, shot.pixelColor(int(area.left()) + dx, y).value());
    }
    EXPECT_GE(lightest, 240);
    EXPECT_TRUE(keepPicture(shot, QStringLiteral("gallery_ui"), QStringLiteral("time-on-white.png")));
}

// The hero draws a photo itself and keeps that drawing across cards: a
// changed picture, another photo or another card must show the picture of
// now. The black keeps the card's rounded top, and a photo still loading is
// announced.
TEST(HeroCard, DrawsTheFeaturedPhotosCurrentPicture) {
    ColourSource source;
    const GalleryItem a = capture(QStringLiteral("a"));
    const GalleryItem b = capture(QStringLiteral("b"));
    source.set(a.url, Qt::red);
    source.set(b.url, Qt::green);
    MoviePlayer player;
    HeroCard card(player, source);
    card.setItem(a);
    card.resize(800, card.heightForWidth(800));
    const auto centre = [](HeroCard& hero) {
        const QImage shot = hero.grab().toImage();
        return shot.pixelColor(hero.width() / 2, hero.heightForWidth(hero.width()) / 3);
    };
    EXPECT_EQ(centre(card), QColor(Qt::red));
    const QImage shot = card.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 0), QColor(Qt::black)) << "beside the picture, past the corner";
    EXPECT_NE(shot.pixelColor(0, 0), QColor(Qt::black)) << "the rounded corner";

    source.set(a.url, Qt::blue);
    EXPECT_EQ(centre(card), QColor(Qt::blue)) << "the new picture, not the kept drawing";
    card.setItem(b);
    EXPECT_EQ(centre(card), QColor(Qt::green));

    HeroCard again(player, source);
    again.setItem(a);
    again.resize(600, again.heightForWidth(600));
    EXPECT_EQ(centre(again), QColor(Qt::blue));
    EXPECT_EQ(card.photoShowing(), HeroCard::PhotoShowing::picture);

    const GalleryItem c = capture(QStringLiteral("c"));
    again.setItem(c);
    EXPECT_EQ(again.photoShowing(), HeroCard::PhotoShowing::loading);
    EXPECT_EQ(again.findChild<QWidget*>(QStringLiteral("heroMedia"))->accessibleName(),
              QStringLiteral("Loading your captures"));
    source.set(c.url, Qt::red);
    EXPECT_EQ(again.photoShowing(), HeroCard::PhotoShowing::picture);
    EXPECT_TRUE(again.findChild<QWidget*>(QStringLiteral("heroMedia"))->accessibleName().isEmpty());
    EXPECT_EQ(centre(again), QColor(Qt::red));
}

}  // namespace
