/*
 * Turns a gallery summary into JSON and back, then publishes galleries and reads the results from
 * disk. The publishing tests call WidgetBridge::publish, parse the written file with
 * WidgetSnapshot::fromJson and look at the thumbnails it names. The paths come from WidgetBridge
 * itself, so a publication has to replace older thumbnails there, not add to them.
 */
#include "capture_files.h"
#include "support/media/test_media.h"

#include "library/widget_bridge.h"
#include "library/widget_snapshot.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

// Only the path and the video flag vary; with the other fields equal, the order of the items is
// given by their place in the list alone.
GalleryItem item(const QString& path, bool isVideo = false) { return GalleryItem{path, {}, isVideo, 0}; }

QByteArray snapshotFile() {
    QFile file(WidgetBridge::snapshotPath());
    // A file that cannot be opened reads as empty bytes, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList thumbnailFiles() {
    // Names with a leading dot are left out of a listing unless QDir::Hidden is given, and
    // unfinished thumbnails have such names.
    return QDir(WidgetBridge::thumbnailsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(WidgetSnapshotTest, JsonKeysAndReferenceDate) {
    // The time is 978307200 + 100 seconds after the Unix epoch and the JSON holds 100, so the
    // stored number counts from 978307200 and not from 1970.
    const WidgetSnapshot snapshot{3, 1, at(978307200 + 100), {QStringLiteral("/a.jpg")}};
    const QByteArray json = snapshot.toJson();
    // The path has no space in it, so a space could only come from indented formatting.
    EXPECT_FALSE(json.contains(' ')) << json.toStdString();
    EXPECT_TRUE(json.contains("\"lastCapture\":100")) << json.toStdString();
    EXPECT_EQ(WidgetSnapshot::fromJson(json), snapshot);

    const QByteArray none = WidgetSnapshot{}.toJson();
    EXPECT_FALSE(none.contains("lastCapture")) << "never written as null";
    EXPECT_EQ(WidgetSnapshot::fromJson(none), WidgetSnapshot{});
    // A missing count and a fractional one both make the whole parse fail; neither is replaced by
    // zero or rounded.
    EXPECT_FALSE(WidgetSnapshot::fromJson(R"({"photoCount":1,"recentPaths":[]})"));
    EXPECT_FALSE(WidgetSnapshot::fromJson(R"({"photoCount":1.5,"videoCount":0,"recentPaths":[]})"));
}

TEST(WidgetBridgeTest, FilesLiveInTheGroupContainer) {
    const QString group = XdgPaths::groupContainer();
    EXPECT_EQ(WidgetBridge::snapshotPath(), group + QStringLiteral("/Tamsel/widget-snapshot.json"));
    EXPECT_EQ(WidgetBridge::thumbnailsFolder(), group + QStringLiteral("/Thumbnails"));
}

TEST(WidgetBridgeTest, NoProfileAndEmptyGallery) {
    // A thumbnail of an earlier publication, and one whose writing was cut short.
    CaptureFiles::make(WidgetBridge::thumbnailsFolder() + QStringLiteral("/Orlune-1.jpg"));
    CaptureFiles::make(WidgetBridge::thumbnailsFolder() + QStringLiteral("/.Orlune-2.jpg.Ab12Cd"));
    // Without counts and items the file is still written, and it must equal a default snapshot.
    WidgetBridge::publish(std::nullopt, QList<GalleryItem>{});
    const QByteArray json = snapshotFile();
    EXPECT_FALSE(json.contains("lastCapture"));
    EXPECT_EQ(WidgetSnapshot::fromJson(json), WidgetSnapshot{});
    EXPECT_TRUE(thumbnailFiles().isEmpty());
}

TEST(WidgetBridgeTest, FourNewestReadableCapturesScaledTo240) {
    const QString folder = QDir::homePath() + QStringLiteral("/captures/");
    QList<GalleryItem> newestFirst;
    const auto add = [&](const QString& name, QSize size) {
        const QString path = folder + name;
        QDir().mkpath(folder);
        EXPECT_TRUE(TestMedia::picture(size, Qt::yellow).save(path));
        newestFirst.append(item(path));
    };
    add(QStringLiteral("Orlune-7.png"), QSize(4000, 3000));
    // This entry uses up one of the four places although it yields no thumbnail: items 7, 6, 5 and
    // 4 are taken, 6 drops out, and 3 does not move up.
    newestFirst.append(item(CaptureFiles::make(folder + QStringLiteral("Orlune-6.png"))));  // unreadable
    add(QStringLiteral("Orlune-5.jpg"), QSize(200, 100));
    const QString movie = folder + QStringLiteral("Orlune-4.MOV");
    ASSERT_TRUE(TestMedia::writeMovie(movie, QSize(640, 360), 10));
    newestFirst.append(item(movie, true));
    add(QStringLiteral("Orlune-3.png"), QSize(50, 50));

    // The list holds four pictures and one movie, yet photoCount must come back as 2: the counts
    // are taken from this argument, not from the list.
    WidgetBridge::publish(WidgetCounts{2, 1, at(1700000000)}, newestFirst);
    const auto snapshot = WidgetSnapshot::fromJson(snapshotFile());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->photoCount, 2);
    EXPECT_EQ(snapshot->videoCount, 1);
    EXPECT_EQ(snapshot->lastCapture, at(1700000000));
    const QString thumbnails = WidgetBridge::thumbnailsFolder() + QLatin1Char('/');
    EXPECT_EQ(snapshot->recentPaths, (QStringList{thumbnails + QStringLiteral("Orlune-7.jpg"),
                                                  thumbnails + QStringLiteral("Orlune-5.jpg"),
                                                  thumbnails + QStringLiteral("Orlune-4.jpg")}));
    // The longer side is brought down to 240 and the shape kept: 4000 × 3000 times 0.06 is 240 ×
    // 180, and 640 × 360 times 0.375 is 240 × 135. The 200 × 100 picture already fits and is not
    // enlarged.
    const QSize expected[] = {QSize(240, 180), QSize(200, 100), QSize(240, 135)};
    for (qsizetype i = 0; i < snapshot->recentPaths.size(); ++i) {
        QImageReader reader(snapshot->recentPaths[i]);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), expected[i]) << snapshot->recentPaths[i].toStdString();
    }
    EXPECT_EQ(thumbnailFiles().size(), 3) << "the fifth capture gets none";
}

TEST(WidgetBridgeTest, APhotoAndAMovieOfOneSecondKeepTheirOwnThumbnails) {
    const QString folder = QDir::homePath() + QStringLiteral("/captures/");
    QDir().mkpath(folder);
    const QString photo = folder + QStringLiteral("Orlune-9.png");
    ASSERT_TRUE(TestMedia::picture(QSize(300, 300), Qt::yellow).save(photo));
    const QString movie = folder + QStringLiteral("Orlune-9.mov");
    ASSERT_TRUE(TestMedia::writeMovie(movie, QSize(640, 360), 10));

    // Both names reduce to Orlune-9.jpg. The first in the list, the movie, gets the plain name and
    // the photo gets " 2".
    WidgetBridge::publish(std::nullopt, {item(movie, true), item(photo)});
    const auto snapshot = WidgetSnapshot::fromJson(snapshotFile());
    ASSERT_TRUE(snapshot);
    const QString thumbnails = WidgetBridge::thumbnailsFolder() + QLatin1Char('/');
    EXPECT_EQ(snapshot->recentPaths,
              (QStringList{thumbnails + QStringLiteral("Orlune-9.jpg"), thumbnails + QStringLiteral("Orlune-9 2.jpg")}));
    // The shapes tell whose picture each file holds: 16:9 is the movie, square is the photo.
    EXPECT_EQ(QImageReader(snapshot->recentPaths[0]).size(), QSize(240, 135));
    EXPECT_EQ(QImageReader(snapshot->recentPaths[1]).size(), QSize(240, 240));
}

}  // namespace
