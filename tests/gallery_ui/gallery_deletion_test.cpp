/*
 * Drives deletion from the gallery tab against a real local photo library, checking which copy
 * goes first, what the dialogs say and what stays listed. The Deleting fixture puts three captures
 * in the output folder and imports them into the library; openWith() then builds a tab that uses
 * the recording library in place of the shell's. A test asks through confirmDelete() or one of its
 * siblings, gets back the dialog on show and clicks a button in it. After a confirmed capture
 * deletion with the tab still open, the tests wait for deletionFinished before they read the
 * trash, the gallery and the recorded calls.
 */
#include "gallery_fixture.h"

#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "library/gallery.h"
#include "library/local_photo_library.h"
#include "library/photo_library.h"
#include "library/trash.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The real local photo library, with a record of the deletions asked of it:
// how many calls, and whether the capture file was still in its folder then.
class RecordingLibrary final : public PhotosBackend {
public:
    // Access is granted in full by a future that is already finished, so no test has to answer or
    // wait for a permission question.
    explicit RecordingLibrary(const QString& folder)
        : real([](PhotosAccessLevel) { return QtFuture::makeReadyFuture(PhotosGrant::full); }, folder) {}

    PhotosAuthorization authorizationStatus(PhotosAccessLevel level) const override {
        return real.authorizationStatus(level);
    }
    QFuture<PhotosAuthorization> requestAuthorization(PhotosAccessLevel level) override {
        return real.requestAuthorization(level);
    }
    std::expected<void, PhotosError> availability() const override { return real.availability(); }
    QFuture<PhotosAuthorization> askAgain(PhotosAccessLevel level) override { return real.askAgain(level); }
    // The user says yes to the library's own question.
    QFuture<bool> confirmDeletion(int) override { return QtFuture::makeReadyFuture(true); }
    std::expected<std::vector<PhotosAlbum>, PhotosError> albums(const QString& title) override { return real.albums(title); }
    std::expected<PhotosAlbum, PhotosError> createAlbum(const QString& title) override { return real.createAlbum(title); }
    std::expected<PhotosAsset, PhotosError> importAsset(const QString& path, PhotosMediaType type,
                                                        const std::optional<QString>& album) override {
        return real.importAsset(path, type, album);
    }
    std::expected<std::vector<PhotosAsset>, PhotosError> assets(PhotosScope scope) override { return real.assets(scope); }
    // The record is taken before the real deletion runs, so inPlaceAtDelete tells whether the
    // capture file was still in its folder when the library was asked. While hold is true the call
    // sleeps in 5 ms steps and does not return. It must therefore run on another thread than the
    // one that clears hold, or it would wait for ever.
    std::expected<int, PhotosError> deleteAssets(const QStringList& ids) override {
        ++calls;
        inPlaceAtDelete = QFileInfo::exists(watched);
        while (hold.load()) QThread::msleep(5);
        return real.deleteAssets(ids);
    }
    std::optional<QImage> thumbnail(const QString& id, const QSize& size) override { return real.thumbnail(id, size); }

    LocalPhotoLibrary real;
    // Path looked up by deleteAssets(). It is a plain string, so set it before the click that
    // starts the deletion.
    QString watched;
    // These three are atomic because deleteAssets() can run on a worker thread while the test
    // reads the record or changes hold.
    std::atomic<int> calls{0};
    std::atomic<bool> inPlaceAtDelete{false};
    std::atomic<bool> hold{false};
};

QPushButton* button(QMessageBox* box, const char* name) { return box->findChild<QPushButton*>(QLatin1String(name)); }

// Matches the stored name by its ending: a stored file ending in "__Orlune-1.jpg" counts for
// "Orlune-1.jpg", and the "__" keeps a longer name that merely ends in the same letters from
// matching. Hidden files are asked for because a directory listing leaves them out by default.
bool inTrash(const QString& fileName) {
    for (const QString& stored : QDir(Trash::directory()).entryList(QDir::Files | QDir::Hidden))
        if (stored.endsWith(QStringLiteral("__") + fileName)) return true;
    return false;
}

// Three captures that exist twice, as files in the output folder and as assets in the library, so
// a test can tell which copy a deletion touched. Members are built in the order declared:
// libraryFolder has to come before backend, which is given its path, and backend before library,
// which is built on it.
class Deleting : public ::testing::Test {
protected:
    void SetUp() override {
        // The times rise with the number, 1'700'000'001 to 1'700'000'003, so paths.at(0) is the
        // oldest capture and paths.at(2) the newest. The paths are appended, so a test that calls
        // SetUp() again has to clear the list first.
        for (int i = 1; i <= 3; ++i)
            paths.append(GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.jpg").arg(i), 1'700'000'000 + i));
        ASSERT_TRUE(fixture.refreshTo(3));
        // Without a copy in the library, a deletion with scope both would have nothing there to
        // remove.
        for (const QString& path : paths) ASSERT_TRUE(backend.importAsset(path, PhotosMediaType::image, std::nullopt));
    }
    GalleryScreen& open() {
        GalleryScreen& tab = fixture.open();
        // The tab's deletions go to the real library.
        return tab;
    }
    // Gives the gallery's own item for the path, as a click on its tile would use, or a default
    // one when the path is not listed.
    GalleryItem listed(const QString& path) const {
        for (const GalleryItem& item : fixture.shell.gallery.items())
            if (item.url == path) return item;
        return {};
    }
    // Each asks the tab's controller and answers with the confirmation on show.
    QMessageBox* confirmDelete(const GalleryItem& item) {
        fixture.screen->controller().askToDelete(item);
        return shown(QStringLiteral("deleteConfirmation"));
    }
    QMessageBox* confirmBulkDelete() {
        fixture.screen->controller().askToDeleteSelection();
        return shown(QStringLiteral("bulkDeleteConfirmation"));
    }
    QMessageBox* confirmEmptyTrash() {
        fixture.screen->controller().askToEmptyTrash();
        return shown(QStringLiteral("emptyTrashConfirmation"));
    }
    // A missing dialog is recorded as a failure with its object name, which tells the three kinds
    // of confirmation apart.
    QMessageBox* shown(const QString& name) {
        QMessageBox* box = fixture.question(name);
        EXPECT_NE(box, nullptr) << qPrintable(name);
        return box;
    }
    // Counts what the library itself holds as recently deleted. An error gives -1, which no real
    // count can equal.
    int deletedAssets() {
        auto deleted = backend.real.assets(PhotosScope::recentlyDeleted);
        return deleted ? int(deleted->size()) : -1;
    }

    // Declared first, so the time scale is set before the other members are built and lasts until
    // they are gone.
    ScopedTimeScale fast{0.01};
    GalleryFixture fixture;
    QTemporaryDir libraryFolder;
    RecordingLibrary backend{libraryFolder.path()};
    PhotoLibrary library{backend};
    QStringList paths;
};

// A tab whose deletions reach the recording library.
GalleryScreen& openWith(GalleryFixture& fixture, PhotoLibrary& library, PhotosBackend& backend) {
    // The earlier tab goes before a new window replaces it. The window is the new screen's parent
    // and so owns it; fixture.screen only points at it, which lets question(), part() and close()
    // work as they do after fixture.open().
    fixture.close();
    fixture.window = std::make_unique<QWidget>();
    fixture.window->resize(900, 800);
    GalleryScreen::Models models = fixture.models();
    // The models are given by position: library and backend stand where the shell's photo library
    // and photos backend would be, and the rest still comes from the shell. Gallery and
    // preferences are thus the ones the tests read and set.
    auto* tab = new GalleryScreen({models.gallery, models.state, models.thumbnails, models.coordinator, library,
                                   models.preferences, backend, models.backend},
                                  fixture.window.get());
    // No layout holds the tab in this window, so it needs a size of its own.
    tab->resize(900, 800);
    fixture.screen = tab;
    fixture.window->show();
    return *tab;
}

TEST_F(Deleting, BothScopesRemoveFromTheLibraryFirst) {
    fixture.shell.preferences.setDeleteScope(DeleteScope::both);
    GalleryScreen& tab = openWith(fixture, library, backend);
    // Set before the click, since the library looks for this file at the moment it is called.
    backend.watched = paths.at(0);
    QMessageBox* box = confirmDelete(listed(paths.at(0)));
    EXPECT_EQ(box->text(), "Delete this capture?");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->informativeText(),
              "It moves to Recently Deleted, and its copy in your photo library is removed as well.");
    // Made before the click so that no emission can be missed.
    QSignalSpy finished(&tab.controller(), &GalleryController::deletionFinished);
    button(box, "confirm")->click();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(backend.calls.load(), 1);
    EXPECT_TRUE(backend.inPlaceAtDelete.load()) << "the library's copy goes before the file moves";
    EXPECT_EQ(deletedAssets(), 1);
    EXPECT_TRUE(inTrash(QStringLiteral("Orlune-1.jpg")));
    // Three captures less the deleted one. The list is read without another wait, so it has to be
    // up to date by the time deletionFinished is emitted.
    EXPECT_EQ(fixture.shell.gallery.items().size(), 2);
}

// Runs the same bulk deletion once per scope. With both, the three captures go to the library in a
// single call; with orluneOnly the library is not called at all. Each pass has to leave the
// folders as a fresh test would find them.
TEST_F(Deleting, BulkDeletionMakesOneLibraryCall) {
    bool first = true;
    for (const DeleteScope scope : {DeleteScope::both, DeleteScope::orluneOnly}) {
        SCOPED_TRACE(static_cast<int>(scope));
        // The test framework has already run SetUp() for the first pass. The second needs new
        // captures, since the first moved them all to the trash.
        if (!first) SetUp();
        first = false;
        fixture.shell.preferences.setDeleteScope(scope);
        // The call counter runs on across both passes, so each one is judged by the difference.
        const int callsBefore = backend.calls.load();
        GalleryScreen& tab = openWith(fixture, library, backend);
        tab.controller().toggleSelecting();
        tab.controller().selectAll();
        // An item the gallery does not list, toggled into the selection beside the three real
        // ones: 3 + 1 gives the 4 on the button. The deletion still has to finish and empty the
        // gallery with this id in it.
        GalleryItem stale;
        stale.url = QStringLiteral("/nowhere/Orlune-9.jpg");
        tab.controller().toggle(stale);
        QMessageBox* box = confirmBulkDelete();
        EXPECT_EQ(button(box, "confirm")->text(), "Delete 4 captures") << "the button counts the selection";
        // The extra text tells of the library's copies, so it is there only when the scope
        // includes them.
        EXPECT_EQ(box->informativeText().isEmpty(), scope != DeleteScope::both);
        QSignalSpy finished(&tab.controller(), &GalleryController::deletionFinished);
        button(box, "confirm")->click();
        EXPECT_TRUE(tab.controller().selection().isEmpty()) << "cleared at once";
        EXPECT_FALSE(tab.controller().selecting());
        // The signal may already have come during the click, and wait() only notices a later one,
        // so the count is looked at first. Waiting alone could run the full 30 seconds for a
        // signal that is past.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
        EXPECT_EQ(backend.calls.load() - callsBefore, scope == DeleteScope::both ? 1 : 0);
        EXPECT_TRUE(fixture.shell.gallery.items().isEmpty());
        EXPECT_TRUE(tab.showsEmptyState());
        for (const QString& path : paths) EXPECT_TRUE(inTrash(QFileInfo(path).fileName()));
        fixture.close();
        // SetUp() appends, so without this the second pass would hold six paths, three of them
        // from the first.
        paths.clear();
        // The names are the same in both passes; a trash left full would let the second pass find
        // the first one's files and succeed without moving anything.
        QDir(Trash::directory()).removeRecursively();
    }
}

TEST_F(Deleting, DialogTitlesCountWhatTheyDelete) {
    GalleryScreen& tab = openWith(fixture, library, backend);
    tab.controller().toggleSelecting();
    // In selection mode a click toggles the item instead of featuring it, so one capture is
    // selected here.
    tab.controller().click(listed(paths.at(0)));
    QMessageBox* one = confirmBulkDelete();
    EXPECT_EQ(one->text(), "Delete these captures?");
    EXPECT_EQ(button(one, "confirm")->text(), "Delete 1 capture");
    EXPECT_EQ(button(one, "cancel")->text(), "Cancel");
    button(one, "cancel")->click();
    EXPECT_EQ(tab.controller().selection().size(), 1) << "Cancel changes nothing";
    tab.controller().selectAll();
    // This box is left open. The next question is looked up by another name, so the two are not
    // mixed up.
    EXPECT_EQ(button(confirmBulkDelete(), "confirm")->text(), "Delete 3 captures");

    // Puts a file in the trash behind the controller's back; the refresh that follows makes its
    // list take it in. The button then says 1 item although 3 captures are selected, so it counts
    // the trash and not the selection.
    QFile::copy(paths.at(0), Trash::directory() + QStringLiteral("/") + Trash::storedName(1'700'000'000, "Orlune-1.jpg"));
    tab.controller().trash().refresh();
    QMessageBox* empty = confirmEmptyTrash();
    EXPECT_EQ(empty->text(), "Delete everything in Recently Deleted?");
    EXPECT_EQ(empty->informativeText(), "These cannot be recovered afterwards. Copies in Photos are not affected.");
    EXPECT_EQ(button(empty, "confirm")->text(), "Delete 1 item");
    button(empty, "confirm")->click();
    EXPECT_TRUE(tab.controller().trash().entries().isEmpty());
}

TEST_F(Deleting, AFileTheTrashCannotTakeStaysListedWithAMessage) {
    QDir(Trash::directory()).removeRecursively();
    // A plain file takes the name .Trash in the output folder, so no directory can be made there
    // and the move has to fail. Only its existence matters, hence it is closed at once.
    QFile blocker(CaptureFileNaming::outputDirectory() + QStringLiteral("/.Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GalleryScreen& tab = openWith(fixture, library, backend);
    QSignalSpy finished(&tab.controller(), &GalleryController::deletionFinished);
    button(confirmDelete(listed(paths.at(1))), "confirm")->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_TRUE(QFileInfo::exists(paths.at(1)));
    EXPECT_EQ(fixture.shell.gallery.items().size(), 3);
    // One failed capture is named in the message; the bulk deletion further down gives the number
    // instead.
    EXPECT_EQ(tab.controller().exportMessage().value_or(QString()), "Orlune-2.jpg could not be moved to Recently Deleted.");

    tab.controller().toggleSelecting();
    tab.controller().selectAll();
    button(confirmBulkDelete(), "confirm")->click();
    // The same spy has already counted the single deletion, so the bulk one makes it 2.
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(tab.controller().exportMessage().value_or(QString()), "3 captures could not be moved to Recently Deleted.");
    QFile::remove(blocker.fileName());
}

// The library call is held open while the tab is destroyed, then released. The move to the trash
// comes after that call, so it has to be finished without the tab or its controller.
TEST_F(Deleting, LeavingTheTabDuringThePhotosStepStillMovesTheFile) {
    fixture.shell.preferences.setDeleteScope(DeleteScope::both);
    openWith(fixture, library, backend);
    backend.hold = true;
    button(confirmDelete(listed(paths.at(2))), "confirm")->click();
    fixture.close();  // the tab goes while the library waits
    backend.hold = false;
    // The controller went with the tab and can signal nothing more, so the results are polled: the
    // file in the trash, then the gallery down from 3 to 2.
    EXPECT_TRUE(spinUntil([&] { return inTrash(QStringLiteral("Orlune-3.jpg")); }));
    EXPECT_TRUE(spinUntil([&] { return fixture.shell.gallery.items().size() == 2; }));
    EXPECT_EQ(deletedAssets(), 1);
}

TEST_F(Deleting, DeletingTheFeaturedCaptureFeaturesTheNewestRemaining) {
    GalleryScreen& tab = openWith(fixture, library, backend);
    // paths.at(2) has the latest time of the three and is featured when the tab opens.
    ASSERT_EQ(tab.controller().featured()->url, paths.at(2));
    QSignalSpy finished(&tab.controller(), &GalleryController::deletionFinished);
    button(confirmDelete(listed(paths.at(0))), "confirm")->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_EQ(tab.controller().featured()->url, paths.at(2)) << "another capture's deletion leaves it";
    button(confirmDelete(listed(paths.at(2))), "confirm")->click();
    // The spy holds one signal from the first deletion, so the second has come only when the count
    // is above 1.
    ASSERT_TRUE(finished.count() > 1 || finished.wait(30000));
    // Orlune-1 and Orlune-3 are gone, which leaves Orlune-2 as the newest and only capture.
    EXPECT_EQ(tab.controller().featured()->url, paths.at(1));
    EXPECT_EQ(backend.calls.load(), 0) << "the default scope leaves the library alone";
}

}  // namespace
