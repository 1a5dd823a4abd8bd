// What the gallery lists is what we wrote: only regular files named like
// captures, never a symbolic link (a link to /etc/passwd named like a photo
// once became the gallery's featured capture), each skipped link logged once
// however often the folders are read again. And the photo library tells of
// the fallback folder once, for a capture that lies there and only for one.
#include "capture_files.h"

#include "core/capture_file_naming.h"
#include "library/gallery.h"
#include "library/gallery_scanner.h"
#include "library/photo_library.h"
#include "library/trash.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList linkLines;
QtMessageHandler previousHandler = nullptr;

void collectLinkLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("symbolic link")))
        linkLines.append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}

class CaptureListingSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        linkLines.clear();
        previousHandler = qInstallMessageHandler(collectLinkLines);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }
};

QStringList namesOf(const QList<GalleryItem>& items) {
    QStringList names;
    for (const GalleryItem& item : items) names.append(QFileInfo(item.url).fileName());
    return names;
}

TEST_F(CaptureListingSafetyTest, OnlyRegularFilesAreListedAndEachLinkIsLoggedOnce) {
    const QString output = CaptureFiles::outputFolder();
    const QString elsewhere = QDir::homePath() + QStringLiteral("/elsewhere");
    const QString real = CaptureFiles::make(output + QStringLiteral("/Orlune-100.jpg"), 16,
                                            QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    const QString outside = CaptureFiles::make(elsewhere + QStringLiteral("/secret.txt"), 64);
    QDir().mkpath(elsewhere + QStringLiteral("/folder"));
    // Each a link named like a capture; the links are newer than the capture.
    const struct {
        const char* name;
        QString target;
    } links[] = {
        {"Orlune-200.png", QStringLiteral("/etc/passwd")},
        {"Orlune-201.jpg", outside},
        {"Orlune-202.mov", real},
        {"Orlune-203.heic", elsewhere + QStringLiteral("/folder")},
        {"Orlune-204.jpg", elsewhere + QStringLiteral("/missing")},
    };
    for (const auto& link : links)
        ASSERT_TRUE(QFile::link(link.target, output + QLatin1Char('/') + QLatin1String(link.name))) << link.name;

    for (int scan = 0; scan < 3; ++scan)
        EXPECT_EQ(namesOf(GalleryScanner::scan({output})), QStringList{QStringLiteral("Orlune-100.jpg")}) << scan;

    for (const auto& link : links) {
        const QString path = output + QLatin1Char('/') + QLatin1String(link.name);
        EXPECT_EQ(linkLines.filter(path).size(), 1) << link.name << ": logged once over three scans";
    }
    EXPECT_EQ(linkLines.size(), qsizetype(std::size(links)));

    // The model the gallery tab shows: the featured capture is the newest listed.
    Gallery gallery;
    gallery.refresh();
    ASSERT_TRUE(spinUntil([&] { return !gallery.items().isEmpty(); }));
    EXPECT_EQ(namesOf(gallery.items()), QStringList{QStringLiteral("Orlune-100.jpg")});
    EXPECT_EQ(gallery.totalBytes(), 16);
    EXPECT_EQ(linkLines.size(), qsizetype(std::size(links))) << "not logged again by the gallery's own scan";
}

TEST_F(CaptureListingSafetyTest, AFolderGivenAsALinkIsStillRead) {
    // The user's chosen folder may itself be a link: that is their choice,
    // and its regular files are captures.
    const QString output = CaptureFiles::outputFolder();
    CaptureFiles::make(output + QStringLiteral("/Orlune-1.png"));
    const QString linked = QDir::homePath() + QStringLiteral("/linked-captures");
    ASSERT_TRUE(QFile::link(output, linked));
    EXPECT_EQ(namesOf(GalleryScanner::scan({linked})), QStringList{QStringLiteral("Orlune-1.png")});
    EXPECT_TRUE(linkLines.isEmpty());
}

// A line break is as good a character as any in a file's name: a capture so
// named is listed, goes to Recently Deleted and comes back under its name.
TEST_F(CaptureListingSafetyTest, ANameWithALineBreakIsListedTrashedAndPutBack) {
    const QString output = CaptureFiles::outputFolder();
    const QString name = QStringLiteral("Orlune-1\n2.png");
    const QString path = CaptureFiles::make(output + u'/' + name);
    EXPECT_EQ(namesOf(GalleryScanner::scan({output})), QStringList{name});

    Trash trash;
    ASSERT_TRUE(trash.trash(path));
    ASSERT_EQ(trash.entries().size(), 1);
    EXPECT_EQ(trash.entries().front().originalName, name);
    EXPECT_TRUE(namesOf(GalleryScanner::scan({output})).isEmpty());
    ASSERT_TRUE(trash.putBack(trash.entries().front()));
    EXPECT_TRUE(trash.entries().isEmpty());
    EXPECT_EQ(namesOf(GalleryScanner::scan({output})), QStringList{name});
}

TEST(FallbackNoticeTest, SaidOnceAndOnlyForACaptureInTheFallbackFolder) {
    FakePhotosBackend photos;
    PhotoLibrary library(photos);
    const QString fallback = CaptureFileNaming::fallbackOutputDirectory();
    const QString pictures = CaptureFiles::outputFolder() + QStringLiteral("/Orlune-1.png");

    EXPECT_FALSE(library.fallbackNotice(pictures)) << "a capture in the Pictures folder says nothing";
    EXPECT_FALSE(library.fallbackNotice(fallback + QStringLiteral("/sub/Orlune-2.png"))) << "nor one below it";
    EXPECT_EQ(library.fallbackNotice(fallback + QStringLiteral("/Orlune-3.png")),
              QStringLiteral("The Pictures folder cannot be written to, so captures now go to ") + fallback);
    EXPECT_FALSE(library.fallbackNotice(fallback + QStringLiteral("/Orlune-4.png"))) << "said once";
}

TEST(PhotoLibraryQuestionTest, TheLibrarySaysWhileItWaitsForTheAnswer) {
    FakePhotosBackend photos;
    photos.holdsQuestions = true;
    PhotoLibrary library(photos);
    QSignalSpy asking(&library, &PhotoLibrary::askingForAccessChanged);
    const QString capture = CaptureFiles::make(CaptureFiles::outputFolder() + QStringLiteral("/Orlune-1.png"));
    const CapturedAsset asset = CapturedAsset::make(capture, CapturedAsset::Kind::still, CaptureMode::photo);

    QFuture<PhotoLibrary::Destination> first = library.save(asset);
    QFuture<PhotoLibrary::Destination> second = library.save(asset);
    EXPECT_TRUE(library.isAskingForAccess());
    ASSERT_EQ(asking.count(), 1) << "two saves wait on one question";

    photos.answerQuestion();
    ASSERT_TRUE(spinUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_FALSE(library.isAskingForAccess());
    ASSERT_EQ(asking.count(), 2);
    EXPECT_FALSE(asking.last().at(0).toBool());
    EXPECT_EQ(first.result(), PhotoLibrary::Destination::photosLibrary());

    // An answer already given asks nothing.
    QFuture<PhotoLibrary::Destination> third = library.save(asset);
    EXPECT_FALSE(library.isAskingForAccess());
    ASSERT_TRUE(spinUntil([&] { return third.isFinished(); }));
    EXPECT_EQ(asking.count(), 2);
}

}  // namespace
