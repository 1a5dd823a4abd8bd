// Faults a new user met in the gallery tab: the strip's header counted the
// captures whichever shelf was on show, and the export's folder chooser
// started in the working directory.
#include "support/fakes/fake_file_manager.h"
#include "gallery_fixture.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "gallery_ui/gallery_shelf.h"
#include "library/trash.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); }

// Three captures, two of which also serve as sources for files put in the trash. Members are
// destroyed in reverse order, so the gallery fixture and its tab go while the file manager is
// still there.
class GalleryFaults : public ::testing::Test {
protected:
    void SetUp() override {
        photo = GalleryFixture::writeCapture(QStringLiteral("Orlune-10.jpg"), 1'700'000'010);
        other = GalleryFixture::writeCapture(QStringLiteral("Orlune-20.jpg"), 1'700'000'020);
        movie = GalleryFixture::writeCapture(QStringLiteral("Orlune-30.mov"), 1'700'000'030);
        ASSERT_TRUE(fixture.refreshTo(3));
    }

    // Needs an open tab, since part() finds nothing without one.
    QString header() const { return fixture.part<QLabel>(QStringLiteral("stripCount"))->text(); }

    // A copy of `source` in Recently Deleted, deleted a day ago.
    static qint64 putInTrash(const QString& source, const QString& originalName) {
        const QString stored = QDir(Trash::directory()).filePath(
            Trash::storedName(QDateTime::currentDateTimeUtc().addDays(-1).toSecsSinceEpoch(), originalName));
        // A copy does not create missing folders; mkpath() also succeeds when the directory is
        // already there.
        QDir().mkpath(Trash::directory());
        EXPECT_TRUE(QFile::copy(source, stored));
        return QFileInfo(stored).size();
    }

    ScopedTimeScale fast{0.01};
    FileManagerOnItsOwnThread files;  // shows the exported file
    GalleryFixture fixture;
    QString photo, other, movie;
};

// Each shelf holds a different number, 3 captures, 1 deleted file and 4 hidden assets, so a header
// that counted the wrong shelf could not pass by chance.
TEST_F(GalleryFaults, EachShelfsHeaderCountsItsOwnEntries) {
    const qint64 trashed = putInTrash(photo, QStringLiteral("Orlune-1.jpg"));
    FakePhotosBackend& photos = fixture.shell.photosBackend;
    // The fake library reports access as already given, before the tab is opened.
    photos.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
        PhotosAsset asset;
        asset.id = id;
        asset.mediaType = PhotosMediaType::image;
        // The hidden mark is what puts these assets on the hidden shelf chosen below.
        asset.hidden = true;
        photos.assetList.push_back(asset);
    }
    GalleryScreen& tab = fixture.open();
    GalleryController& controller = tab.controller();
    // Worked out once and compared again after the other shelves were shown, which proves the
    // header comes back to the captures.
    const QString captures = QStringLiteral("3 · ") + sizeText(fixture.shell.gallery.totalBytes());
    EXPECT_EQ(header(), captures);

    controller.chooseShelf(GalleryShelf::deleted());
    // The shelf's entries may arrive after the switch, so the header is read only once the list
    // has its one file.
    ASSERT_TRUE(spinUntil([&] { return controller.trash().entries().size() == 1; }));
    EXPECT_EQ(header(), QStringLiteral("1 · ") + sizeText(trashed)) << "Recently Deleted counts its own file";
    EXPECT_EQ(controller.shelfTotals(), (GalleryController::ShelfTotals{1, trashed}));

    controller.chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    ASSERT_TRUE(spinUntil([&] { return controller.albums().entries().size() == 4; }));
    EXPECT_EQ(header(), QStringLiteral("4")) << "the photo library tells no sizes";

    controller.chooseShelf(GalleryShelf::captures());
    EXPECT_EQ(header(), captures);

    // The header follows its own list while its shelf is on show.
    controller.chooseShelf(GalleryShelf::deleted());
    ASSERT_TRUE(spinUntil([&] { return controller.trash().entries().size() == 1; }));
    // The shelf is already on show, so this checks that a changed list reaches the header: two
    // files, with the sum of both sizes.
    const qint64 second = putInTrash(other, QStringLiteral("Orlune-2.jpg"));
    controller.trash().refresh();
    ASSERT_TRUE(spinUntil([&] { return controller.trash().entries().size() == 2; }));
    EXPECT_EQ(header(), QStringLiteral("2 · ") + sizeText(trashed + second));
}

TEST_F(GalleryFaults, TheExportFolderChooserStartsInTheLastExportFolderElsePictures) {
    QStringList startFolders;
    std::optional<QString> answer;
    GalleryScreen::Options options;
    // Stands in for the folder dialog and answers before it returns. It notes each start folder
    // and passes on whatever answer holds at that moment; no value means the user cancelled.
    options.chooseFolder = [&](const QString&, const QString& startFolder, const GalleryController::FolderChosen& chosen) {
        startFolders.append(startFolder);
        chosen(answer);
    };
    GalleryScreen& tab = fixture.open(std::move(options));
    GalleryController& controller = tab.controller();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Makes sure the folder exists, so that it can serve as a start folder.
    ASSERT_TRUE(QDir().mkpath(pictures));
    // If the two were the same folder, a chooser starting in the working directory would look
    // right.
    ASSERT_NE(QDir::cleanPath(pictures), QDir::cleanPath(QDir::currentPath()));

    const auto exportSelection = [&] {
        controller.toggleSelecting();
        controller.selectAll();
        controller.exportSelection();
    };

    // Nothing exported yet: Pictures.
    exportSelection();
    ASSERT_EQ(startFolders.size(), 1);
    EXPECT_EQ(startFolders.last(), pictures);
    EXPECT_TRUE(controller.selecting()) << "a cancelled chooser keeps the selection";

    // An export into a folder: the next chooser starts there.
    QTemporaryDir chosen;
    answer = chosen.path();
    // The cancelled chooser left the selection in place, so the controller is asked directly; the
    // helper would toggle selection mode off first.
    controller.exportSelection();
    // The export goes on after the call returns. It covers a movie as well as photos, so it gets a
    // longer limit.
    ASSERT_TRUE(spinUntil([&] { return !controller.exporting(); }, std::chrono::seconds(60)));
    EXPECT_EQ(fixture.shell.preferences.exportPath(), chosen.path());
    // Back to cancelling: from here only the start folder matters, and no further export runs.
    answer.reset();
    exportSelection();
    // One cancelled, one exported and this one make three questions.
    ASSERT_EQ(startFolders.size(), 3);
    EXPECT_EQ(startFolders.last(), chosen.path());

    // That folder gone: Pictures again.
    const QString gone = chosen.path();
    // Deletes the folder with the exported files while the preferences still name it, which is the
    // case that has to fall back to Pictures.
    chosen.remove();
    exportSelection();
    EXPECT_EQ(startFolders.last(), pictures) << "not the vanished " << gone.toStdString();
}

}  // namespace
