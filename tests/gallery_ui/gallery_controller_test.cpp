// The gallery tab's state and actions, driven without a single widget: the
// questions and the folder chooser are answered by the test.
#include "support/fakes/fake_file_manager.h"

#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "editing/batch_export.h"
#include "gallery_ui/capture_list_model.h"
#include "gallery_ui/gallery_controller.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/trash.h"
#include "media/movies/movie_player.h"
#include "services/backend/backend_client.h"
#include "services/transcription/transcription.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Confirmation = GalleryController::Confirmation;

// No item gives an empty name, so a comparison fails with a readable message instead of reading an
// empty optional.
QString nameOf(const std::optional<GalleryItem>& item) { return item ? QFileInfo(item->url).fileName() : QString(); }

// A stored name ends in "__" and the file's own name, so matching the end finds a file whatever
// the part before it, which depends on the deletion.
bool inTrash(const QString& fileName) {
    for (const QString& stored : QDir(Trash::directory()).entryList(QDir::Files | QDir::Hidden))
        if (stored.endsWith(QStringLiteral("__") + fileName)) return true;
    return false;
}

// Runs a real controller over a real gallery and trash, with the photo library faked. A test
// writes captures, waits until they are listed, calls make() and then acts on the controller,
// reading its state and counting its signals. Questions are kept in `questions` and wait for the
// test to call `answer`, while the folder chooser replies at once with `folder`.
class GalleryControllerTest : public ::testing::Test {
protected:
    // The controller goes first, so that a widget outliving it is caught as well. The check runs
    // after each test, which makes every test here a check that the controller needs no widget.
    void TearDown() override {
        controller.reset();
        EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << "the controller made a widget";
    }

    // A capture file in the output folder, modified at `seconds` since 1970:
    // a movie for .mov, a photo otherwise.
    static QString write(const QString& name, qint64 seconds) {
        const QString path = QDir(CaptureFileNaming::outputDirectory()).filePath(name);
        const bool written = name.endsWith(QLatin1String(".mov"))
                                 ? TestMedia::writeMovie(path, QSize(160, 120), 6)
                                 : TestMedia::writeJpeg(path, TestMedia::picture(QSize(64, 48), Qt::darkYellow));
        EXPECT_TRUE(written) << qPrintable(name);
        // The time is set once the media writer is done with the file. ReadWrite keeps the
        // contents, whereas WriteOnly alone would empty the file.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QFileDevice::FileModificationTime);
        return path;
    }
    // A photo, another photo and, newest, a movie, listed.
    void writeThree() {
        // The times are 100 seconds apart, so the list reads movie, other, photo. Tests rely on
        // this order for the featured capture and for the selected files.
        photo = write(QStringLiteral("Orlune-100.jpg"), 1'700'000'100);
        other = write(QStringLiteral("Orlune-200.jpg"), 1'700'000'200);
        movie = write(QStringLiteral("Orlune-300.mov"), 1'700'000'300);
        ASSERT_TRUE(refreshTo(3));
    }
    // The list is filled after refresh() returns, hence the wait. Just the number of items is
    // compared, and false means that it was not reached in time.
    bool refreshTo(qsizetype count) {
        gallery.refresh();
        return spinUntil([&] { return gallery.items().size() == count; });
    }
    // Hands out the gallery's own item, so that it compares equal to what the controller reports.
    // A path that is not listed gives an empty item, not a failure.
    GalleryItem listed(const QString& path) const {
        for (const GalleryItem& item : gallery.items())
            if (item.url == path) return item;
        return {};
    }

    // Builds the controller with hooks that record what it asks. Call it after setting up files
    // whose rows should be there from the start.
    GalleryController& make() {
        GalleryController::Hooks hooks;
        // Keeps the question without answering, so a test can see that nothing happens before a
        // yes. A further question replaces `answer`, so just the latest can still be confirmed.
        hooks.confirm = [this](const Confirmation& question, std::function<void()> confirmed) {
            questions.append(question);
            answer = std::move(confirmed);
        };
        // Reads `folder` at the time of the question; a test can therefore cancel one export and
        // accept the next with the same controller.
        hooks.chooseFolder = [this](const QString& title, const QString& startFolder,
                                    const GalleryController::FolderChosen& chosen) {
            folderTitles.append(title);
            startFolders.append(startFolder);
            chosen(folder);
        };
        // On a second call the new controller is built before the old one is destroyed, so
        // references from an earlier make() end here.
        controller = std::make_unique<GalleryController>(
            GalleryController::Models{gallery, library, preferences, photos, backend}, std::move(hooks));
        return *controller;
    }

    // Declared first, so the short waits already hold while the members below are built.
    ScopedTimeScale fast{0.01};
    OpenedUrls opened;  // an exported file shown when no file manager answers stays in the test
    // A fixed scheme, so that the preferences do not depend on the desktop the tests run on. It
    // must stay above `preferences`, which is built from it.
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakePhotosBackend photos;
    PhotoLibrary library{photos};
    Gallery gallery;
    BackendClient backend;
    // Declared after the models it is given, so that it would be destroyed before them even
    // without TearDown().
    std::unique_ptr<GalleryController> controller;
    QList<Confirmation> questions;
    std::function<void()> answer;  // says yes to the last question
    QTemporaryDir exportFolder;
    // Takes its path from `exportFolder` and must stay below it. Resetting it makes the chooser
    // answer as if cancelled.
    std::optional<QString> folder = exportFolder.path();
    QStringList folderTitles;
    QStringList startFolders;
    QString photo, other, movie;
};

TEST_F(GalleryControllerTest, TheFeaturedCaptureFollowsClicksAndTheList) {
    writeThree();
    GalleryController& tab = make();
    // The spies are attached before the tab appears, so the count includes the first featured
    // capture.
    QSignalSpy featured(&tab, &GalleryController::featuredChanged);
    QSignalSpy withdrawn(&tab, &GalleryController::questionsWithdrawn);
    EXPECT_FALSE(tab.featured().has_value()) << "nothing before the tab shows";
    EXPECT_EQ(tab.captures().rowCount(), 3) << "the rows are there from the start";

    tab.appear();
    EXPECT_EQ(nameOf(tab.featured()), "Orlune-300.mov");
    EXPECT_EQ(tab.player().state(), MoviePlayer::State::empty) << "a featured movie waits for its play";
    EXPECT_TRUE(tab.player().isPipelineNull());
    tab.appear();
    EXPECT_EQ(featured.count(), 1) << "a second show changes nothing";
    tab.playFeatured();
    EXPECT_EQ(tab.player().path(), movie) << "the play opens the player";
    EXPECT_EQ(tab.player().state(), MoviePlayer::State::playing);
    tab.leave();
    EXPECT_EQ(tab.player().state(), MoviePlayer::State::empty) << "leaving the tab closes the player";
    EXPECT_TRUE(tab.player().isPipelineNull());
    tab.appear();

    tab.click(listed(photo));
    tab.click(listed(photo));
    // One signal came from the first appear() and one from the first click. The second click on
    // the same photo, and leaving and showing the tab again, add none.
    ASSERT_EQ(featured.count(), 2) << "one signal per real change";
    EXPECT_EQ(featured.last().at(0).value<std::optional<GalleryItem>>(), listed(photo)) << "it carries the new value";
    EXPECT_EQ(tab.player().state(), MoviePlayer::State::empty) << "another featured capture closes the player";
    EXPECT_TRUE(tab.player().isPipelineNull());
    tab.playFeatured();
    EXPECT_EQ(tab.player().state(), MoviePlayer::State::empty) << "a photo has nothing to play";

    // A new spy, so that it counts just the list changes caused by the deletions below.
    QSignalSpy captures(&tab, &GalleryController::capturesChanged);
    QFile::remove(photo);
    // No refresh() here: the gallery has to notice by itself that the file is gone.
    ASSERT_TRUE(spinUntil([&] { return gallery.items().size() == 2; }));
    // The removed photo was the featured one, so the controller had to choose again, as it does
    // when the tab first appears.
    EXPECT_EQ(nameOf(tab.featured()), "Orlune-300.mov") << "the newest remaining once its file went";
    ASSERT_EQ(captures.count(), 1);
    EXPECT_EQ(captures.last().at(0).value<QList<GalleryItem>>().size(), 2);
    EXPECT_EQ(tab.captures().rowCount(), 2);
    EXPECT_EQ(withdrawn.count(), 0);

    // Two files go one after the other, and the test does not fix how many list changes that
    // makes. That is why the withdrawal below is checked as at least one.
    QFile::remove(other);
    QFile::remove(movie);
    ASSERT_TRUE(spinUntil([&] { return gallery.items().isEmpty(); }));
    EXPECT_FALSE(tab.featured().has_value());
    EXPECT_GE(withdrawn.count(), 1) << "an empty list withdraws the open questions";

    tab.leave();
    EXPECT_EQ(tab.player().state(), MoviePlayer::State::empty);
}

// Walks one controller through a series of steps, each starting from the state the step before
// left. The rows cannot be reordered without changing their expected values.
TEST_F(GalleryControllerTest, SelectionFollowsEachControl) {
    writeThree();
    GalleryController& tab = make();
    tab.appear();
    QSignalSpy selection(&tab, &GalleryController::selectionChanged);
    QSignalSpy selecting(&tab, &GalleryController::selectingChanged);
    const GalleryItem featured = *tab.featured();
    // Stands for a capture that is selected but no longer listed; its path is in no list.
    GalleryItem stale;
    stale.url = QStringLiteral("/nowhere/Orlune-9.jpg");

    // The signal counts add up over the rows. Selecting everything a second time changes nothing
    // and stays at 3, whereas Done clears four ids with a single selection signal, the fifth, and
    // gives the second signal for the mode.
    const struct {
        const char* step;
        std::function<void()> act;
        QSet<QString> selection;
        bool selecting;
        int selectionSignals, selectingSignals;  // so far
    } table[] = {
        {"Select", [&] { tab.toggleSelecting(); }, {}, true, 0, 1},
        {"a click selects", [&] { tab.click(listed(photo)); }, {photo}, true, 1, 1},
        {"a second click unselects", [&] { tab.click(listed(photo)); }, {}, true, 2, 1},
        {"Select All", [&] { tab.selectAll(); }, {photo, other, movie}, true, 3, 1},
        {"Select All again", [&] { tab.selectAll(); }, {photo, other, movie}, true, 3, 1},
        {"a stale id", [&] { tab.toggle(stale); }, {photo, other, movie, stale.url}, true, 4, 1},
        {"Done", [&] { tab.toggleSelecting(); }, {}, false, 5, 2},
        {"toggle outside selection mode", [&] { tab.toggle(listed(other)); }, {other}, false, 6, 2},
        {"a shelf ends it", [&] { tab.chooseShelf(GalleryShelf::deleted()); }, {}, false, 7, 2},
    };
    for (const auto& row : table) {
        row.act();
        EXPECT_EQ(tab.selection(), row.selection) << row.step;
        EXPECT_EQ(tab.selecting(), row.selecting) << row.step;
        EXPECT_EQ(selection.count(), row.selectionSignals) << row.step;
        EXPECT_EQ(selecting.count(), row.selectingSignals) << row.step;
    }
    EXPECT_EQ(selection.last().at(0).value<QSet<QString>>(), QSet<QString>()) << "the signal carries the new value";
    EXPECT_EQ(tab.featured(), featured) << "selecting never features";

    // The table ended on Recently Deleted with the selection mode off, so the captures shelf and
    // the mode are set up again first.
    tab.chooseShelf(GalleryShelf::captures());
    tab.toggleSelecting();
    tab.selectAll();
    tab.toggle(stale);
    QFile::remove(other);
    ASSERT_TRUE(spinUntil([&] { return gallery.items().size() == 2; }));
    // Three listed captures and the stale id make 4, and deleting a file takes none away.
    // selectedFiles() then leaves out the stale id and the deleted photo, which gives 2.
    EXPECT_EQ(tab.selection().size(), 4) << "ids stay until selection mode ends";
    EXPECT_EQ(tab.selectedFiles(), (QStringList{movie, photo})) << "listed files only, newest first";
}

TEST_F(GalleryControllerTest, EveryShelfTapReloads) {
    writeThree();
    GalleryController& tab = make();
    QSignalSpy shelves(&tab, &GalleryController::shelfChanged);
    // Placed in the trash folder directly, without the controller, so the entry can be seen only
    // if choosing the shelf reads the folder.
    QFile::copy(photo, QDir(Trash::directory()).filePath(Trash::storedName(1'700'000'000, "Orlune-1.jpg")));
    tab.chooseShelf(GalleryShelf::deleted());
    EXPECT_EQ(tab.shelf(), GalleryShelf::deleted());
    EXPECT_EQ(tab.trash().entries().size(), 1);
    QFile::copy(photo, QDir(Trash::directory()).filePath(Trash::storedName(1'700'000'001, "Orlune-2.jpg")));
    // The same shelf again: the reload must not depend on the shelf having changed, or the second
    // file would stay unseen.
    tab.chooseShelf(GalleryShelf::deleted());
    EXPECT_EQ(tab.trash().entries().size(), 2) << "a re-tap reads the trash again";
    EXPECT_EQ(shelves.count(), 1) << "…but the shelf did not change";

    // Access is granted and the asset added before the shelf is chosen, since choosing it starts
    // the loading.
    photos.status[PhotosAccessLevel::readWrite] = PhotosAuthorization::authorized;
    PhotosAsset hidden;
    hidden.id = QStringLiteral("h1");
    hidden.hidden = true;
    photos.assetList.push_back(hidden);
    tab.chooseShelf(GalleryShelf::photos(PhotosAlbums::Section::hidden));
    EXPECT_EQ(shelves.count(), 2);
    // Albums load after the call returns. Waiting for the end of loading as well as the entry
    // avoids accepting a half-finished load.
    EXPECT_TRUE(spinUntil([&] { return !tab.albums().isLoading() && tab.albums().entries().size() == 1; }));
}

TEST_F(GalleryControllerTest, RecentlyDeletedPutsBackAndDeletesForGood) {
    writeThree();
    const QDir trash(Trash::directory());
    QFile::copy(photo, trash.filePath(Trash::storedName(1'700'000'000, "Orlune-1.jpg")));
    QFile::copy(photo, trash.filePath(Trash::storedName(1'700'000'001, "Orlune-2.jpg")));
    GalleryController& tab = make();
    tab.chooseShelf(GalleryShelf::deleted());
    ASSERT_EQ(tab.trash().entries().size(), 2);

    // A copy, not a reference, because putting the entry back takes it out of the list it came
    // from.
    const TrashEntry back = tab.trash().entries().first();
    tab.putBack(back);
    EXPECT_EQ(tab.trash().entries().size(), 1);
    // Three captures and the one put back make 4.
    EXPECT_TRUE(spinUntil([&] { return gallery.items().size() == 4; })) << "the gallery lists it again";
    EXPECT_TRUE(questions.isEmpty()) << "putting back asks nothing";

    // Copied for the same reason: its path is still needed after the entry has been destroyed.
    const TrashEntry gone = tab.trash().entries().first();
    tab.destroy(gone);
    EXPECT_TRUE(tab.trash().entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(gone.url)) << "deleted for good";
    EXPECT_TRUE(questions.isEmpty()) << "nor does deleting one for good";
}

TEST_F(GalleryControllerTest, OneSheetAtATime) {
    writeThree();
    GalleryController& tab = make();
    QSignalSpy editing(&tab, &GalleryController::editingChanged);
    QSignalSpy transcribing(&tab, &GalleryController::transcribingChanged);
    tab.edit(listed(photo));
    EXPECT_EQ(tab.editing(), listed(photo));
    // Both requests come while the photo's editor is open and must be ignored, not queued: closing
    // the sheet leaves nothing open.
    tab.edit(listed(other));
    tab.transcribe(listed(movie));
    EXPECT_EQ(tab.editing(), listed(photo)) << "a sheet on show keeps out the others";
    EXPECT_FALSE(tab.transcribing().has_value());
    tab.closeSheet();
    EXPECT_FALSE(tab.editing().has_value());
    // One signal for opening and one for closing; the refused edit adds none.
    EXPECT_EQ(editing.count(), 2);

    // A photo cannot be transcribed, and the failure is there at once. It leaves an old state
    // behind, so the next lines can show that opening a sheet clears it.
    tab.transcription().transcribe(listed(photo));
    ASSERT_EQ(tab.transcription().state().kind(), Transcription::State::Kind::failed);
    tab.transcribe(listed(movie));
    EXPECT_EQ(tab.transcription().state(), Transcription::State::idle()) << "a new transcript starts afresh";
    EXPECT_EQ(tab.transcribing(), listed(movie));
    EXPECT_TRUE(tab.renameTranscribed(QStringLiteral("Beach walk")));
    EXPECT_FALSE(tab.transcribing().has_value()) << "renaming closes the sheet";
    EXPECT_FALSE(QFileInfo::exists(movie)) << "the clip was renamed";
    // One signal for opening the sheet and one for the rename closing it.
    EXPECT_EQ(transcribing.count(), 2);
    EXPECT_FALSE(tab.renameTranscribed(QStringLiteral("Again")));
    EXPECT_EQ(transcribing.count(), 2) << "with no sheet there is nothing to rename";

    tab.transcribe(listed(photo));
    // A name starting with a dot would make a hidden file, so it is refused with an error of its
    // own kind, and the sheet stays open for another try.
    EXPECT_EQ(tab.renameTranscribed(QStringLiteral(".hidden")).error().kind(), GalleryError::Kind::nameHidden);
    EXPECT_EQ(tab.transcribing(), listed(photo)) << "a refused rename keeps the sheet";
}

TEST_F(GalleryControllerTest, SharingAsksOnlyWithFiles) {
    writeThree();
    GalleryController& tab = make();
    QSignalSpy shared(&tab, &GalleryController::shareRequested);
    // An empty list must not reach whoever shows the share dialog, so no signal is sent.
    tab.share({});
    EXPECT_EQ(shared.count(), 0);
    tab.toggleSelecting();
    tab.toggle(listed(photo));
    tab.share(tab.selectedFiles());
    ASSERT_EQ(shared.count(), 1);
    EXPECT_EQ(shared.last().at(0).toStringList(), QStringList{photo});
}

TEST_F(GalleryControllerTest, TheMessageWaitBelongsToTheTextShown) {
    GalleryController& tab = make();
    QSignalSpy messages(&tab, &GalleryController::exportMessageChanged);
    // The timer is found by its object name, which the controller must therefore keep.
    auto* timer = tab.findChild<QTimer*>(QStringLiteral("messageTimer"));
    ASSERT_NE(timer, nullptr);
    {
        // Real time for this block, since a wait cut to a hundredth would leave too little to
        // measure. The short scale returns at the closing brace, in time for "third".
        ScopedTimeScale real(1);
        tab.setExportMessage(QStringLiteral("first"));
        ASSERT_TRUE(timer->isActive());
        const int full = timer->remainingTime();
        // Lets more than 5 ms of the wait pass, so that a restarted timer could be told from one
        // that runs on: a restart would put the remaining time back near `full`.
        ASSERT_TRUE(spinUntil([&] { return timer->remainingTime() < full - 5; }));
        tab.setExportMessage(QStringLiteral("second"));
        EXPECT_LT(timer->remainingTime(), full - 5) << "a second message does not start the wait again";
        tab.setExportMessage(QStringLiteral("second"));
        // "first" and "second" make two signals; the repeated text adds none. Leaving the tab then
        // makes the third.
        EXPECT_EQ(messages.count(), 2) << "the same text again is no change";
        tab.leave();
        EXPECT_FALSE(tab.exportMessage().has_value()) << "leaving drops it at once";
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(messages.count(), 3);
    }
    tab.setExportMessage(QStringLiteral("third"));
    ASSERT_TRUE(spinUntil([&] { return !tab.exportMessage(); })) << "it goes after its wait";
    EXPECT_FALSE(messages.last().at(0).value<std::optional<QString>>().has_value()) << "the signal carries the new value";
}

TEST_F(GalleryControllerTest, EachDeletionAsksFirst) {
    writeThree();
    QFile::copy(photo, QDir(Trash::directory()).filePath(Trash::storedName(1'700'000'000, "Orlune-1.jpg")));
    GalleryController& tab = make();
    // The file was copied in without the model knowing, and no shelf is tapped here, so the trash
    // has to be read explicitly for its count of 1 to appear in the question.
    tab.trash().refresh();
    tab.toggleSelecting();
    tab.toggle(listed(photo));
    const QString keeps = "It moves to Recently Deleted, where you can put it back for 30 days. A copy in your photo "
                          "library is not affected.";
    // Each row sets the delete scope before asking, as the wording depends on it. Order matters:
    // the third row counts the one photo selected above, and the fourth selects all and so counts
    // 3.
    const struct {
        DeleteScope scope;
        std::function<void()> ask;
        Confirmation expected;
    } table[] = {
        {DeleteScope::orluneOnly, [&] { tab.askToDelete(listed(other)); },
         {Confirmation::Kind::deleteOne, "Delete this capture?", keeps, "Delete"}},
        {DeleteScope::both, [&] { tab.askToDelete(listed(other)); },
         {Confirmation::Kind::deleteOne, "Delete this capture?",
          "It moves to Recently Deleted, and its copy in your photo library is removed as well.", "Delete"}},
        {DeleteScope::orluneOnly, [&] { tab.askToDeleteSelection(); },
         {Confirmation::Kind::deleteSelection, "Delete these captures?", {}, "Delete 1 capture"}},
        {DeleteScope::both, [&] { tab.selectAll(); tab.askToDeleteSelection(); },
         {Confirmation::Kind::deleteSelection, "Delete these captures?",
          "They move to Recently Deleted, and their copies in your photo library are removed as well.",
          "Delete 3 captures"}},
        {DeleteScope::both, [&] { tab.askToEmptyTrash(); },
         {Confirmation::Kind::emptyTrash, "Delete everything in Recently Deleted?",
          "These cannot be recovered afterwards. Copies in Photos are not affected.", "Delete 1 item"}},
    };
    for (const auto& row : table) {
        preferences.setDeleteScope(row.scope);
        const qsizetype before = questions.size();
        row.ask();
        // Exactly one more question per request; the previous ones stay in the list unanswered.
        ASSERT_EQ(questions.size(), before + 1) << row.expected.confirm.toStdString();
        EXPECT_EQ(questions.last(), row.expected) << row.expected.confirm.toStdString();
    }
    // Five questions were asked by now and none confirmed, so captures, trash and selection mode
    // must all be as before.
    EXPECT_EQ(gallery.items().size(), 3) << "unanswered, nothing is deleted";
    EXPECT_EQ(tab.trash().entries().size(), 1);
    EXPECT_TRUE(tab.selecting());
    answer();  // yes to emptying Recently Deleted
    EXPECT_TRUE(tab.trash().entries().isEmpty());
}

TEST_F(GalleryControllerTest, AConfirmedDeletionMovesFilesAndFeaturesWhatRemains) {
    // The whole course runs once per scope, on fresh captures and a fresh controller. The fake
    // photo library is shared between the passes, so its prompts are cleared each time.
    for (const DeleteScope scope : kAllDeleteScopes) {
        SCOPED_TRACE(static_cast<int>(scope));
        writeThree();
        preferences.setDeleteScope(scope);
        photos.prompts.clear();
        GalleryController& tab = make();
        tab.appear();
        QSignalSpy finished(&tab, &GalleryController::deletionFinished);
        tab.askToDelete(listed(photo));
        answer();
        // wait() notices just signals that come after it is called. The count is checked first,
        // because a deletion that finished within answer() would otherwise leave the test waiting
        // for 30 seconds.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
        EXPECT_TRUE(inTrash(QStringLiteral("Orlune-100.jpg")));
        EXPECT_EQ(nameOf(tab.featured()), "Orlune-300.mov") << "another capture's deletion leaves it";
        EXPECT_EQ(photos.prompts.empty(), scope == DeleteScope::orluneOnly)
            << "only deleting from both asks the photo library";

        // Two captures are left at this point, and both go in the second deletion. Its signal is
        // therefore the second one, hence the count above 1.
        tab.toggleSelecting();
        tab.selectAll();
        tab.askToDeleteSelection();
        answer();
        EXPECT_FALSE(tab.selecting()) << "the selection ends at once";
        ASSERT_TRUE(finished.count() > 1 || finished.wait(30000));
        EXPECT_TRUE(gallery.items().isEmpty());
        EXPECT_FALSE(tab.featured().has_value());
        EXPECT_FALSE(tab.exportMessage().has_value());
        // Empties the trash for the next pass; otherwise inTrash() would find the photo deleted in
        // this one and prove nothing.
        QDir(Trash::directory()).removeRecursively();
    }
}

TEST_F(GalleryControllerTest, AFileTheTrashRefusesStaysWithAMessage) {
    writeThree();
    QDir(Trash::directory()).removeRecursively();
    // A plain file takes the place of the trash folder, so the folder cannot be made and the move
    // has to fail.
    QFile blocker(CaptureFileNaming::outputDirectory() + QStringLiteral("/.Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GalleryController& tab = make();
    QSignalSpy finished(&tab, &GalleryController::deletionFinished);
    tab.askToDelete(listed(other));
    answer();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(tab.exportMessage().value_or(QString()), "Orlune-200.jpg could not be moved to Recently Deleted.");
    // Removed again because it lies in the shared output folder, where it would keep later tests
    // from having a trash.
    QFile::remove(blocker.fileName());
}

TEST_F(GalleryControllerTest, WithoutHooksNothingIsDeletedOrExported) {
    writeThree();
    // Built by hand, since make() would install hooks. With none set there is nobody to ask, and
    // the controller must take that as a no, not as a yes.
    controller = std::make_unique<GalleryController>(GalleryController::Models{gallery, library, preferences, photos, backend},
                                                     GalleryController::Hooks{});
    GalleryController& tab = *controller;
    tab.toggleSelecting();
    tab.selectAll();
    tab.askToDeleteSelection();
    tab.exportSelection();
    // The refused requests also leave the selection alone, as a cancelled question would.
    EXPECT_EQ(tab.selection().size(), 3);
    EXPECT_FALSE(tab.exporting());
    EXPECT_FALSE(tab.batch().isRunning());
    EXPECT_EQ(gallery.items().size(), 3);
}

TEST_F(GalleryControllerTest, ExportingAsksForAFolderAndEndsTheSelection) {
    writeThree();
    GalleryController& tab = make();
    tab.toggleSelecting();
    tab.exportSelection();
    EXPECT_TRUE(folderTitles.isEmpty()) << "nothing selected, nothing asked";

    tab.selectAll();
    // From here the chooser answers as cancelled, until the folder is set again below.
    folder.reset();
    tab.exportSelection();
    ASSERT_EQ(folderTitles.size(), 1);
    EXPECT_EQ(folderTitles.last(), "Choose where to save 3 exported captures.");
    EXPECT_TRUE(tab.selecting()) << "cancelling keeps the selection";
    EXPECT_FALSE(tab.exporting());

    folder = exportFolder.path();
    // Attached after the cancelled attempt, so the two signals counted below belong to the real
    // export alone.
    QSignalSpy exporting(&tab, &GalleryController::exportingChanged);
    tab.exportSelection();
    ASSERT_TRUE(spinUntil([&] { return !tab.exporting(); }, std::chrono::seconds(60)));
    ASSERT_EQ(exporting.count(), 2) << "on once, off once";
    EXPECT_TRUE(exporting.at(0).at(0).toBool());
    EXPECT_FALSE(exporting.at(1).at(0).toBool());
    EXPECT_FALSE(tab.selecting());
    EXPECT_TRUE(tab.selection().isEmpty());
    // Two photos are written and the movie is skipped, though the chooser's title counted all 3.
    EXPECT_EQ(tab.exportMessage(), QStringLiteral("2 exported · 1 videos skipped"));
    EXPECT_EQ(QDir(exportFolder.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
