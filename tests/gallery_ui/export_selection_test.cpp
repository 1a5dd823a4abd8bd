/*
 * Exports a gallery selection to a temporary folder and checks what comes of it: the files
 * written, the message left on the row, the progress in the selection bar and the request to show
 * the result. A test writes captures, opens the gallery with a folder chooser that answers by
 * itself, selects everything and starts the export through the controller or the bar's button. The
 * export goes on after that call returns, so tests spin until selection mode and the batch have
 * both ended before reading results. The chooser and the test share the fixture's fields for the
 * answer, the count of questions and the last title.
 */
#include "support/fakes/fake_file_manager.h"
#include "support/fakes/fake_opener.h"
#include "gallery_fixture.h"
#include "support/quiet_period.h"

#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "editing/batch_export.h"
#include "gallery_ui/selection_bar.h"
#include "library/gallery.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

class ExportSelection : public ::testing::Test {
protected:
    // Captures in the output folder, newest first by their names' order:
    // "p" a photo, "v" a video, "x" a .jpg file that is no picture.
    QStringList writeCaptures(const QString& kinds) {
        // Starts from an empty folder, because the table test calls this once per row: after
        // "pxpxp" the row "vv" would otherwise still find five older files.
        for (const QString& name : QDir(CaptureFileNaming::outputDirectory()).entryList(QDir::Files))
            QFile::remove(QDir(CaptureFileNaming::outputDirectory()).filePath(name));
        QStringList paths;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            // Each later index is a second older: for "ppx" the times end in 100, 099 and 098.
            // Newest first is then the order of the returned paths, so paths.at(0) is the first
            // capture exported.
            const qint64 seconds = 1'700'000'000 + 100 - i;  // the first is the newest
            const QChar kind = kinds.at(i);
            QString path;
            if (kind == 'v') {
                path = GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.mov").arg(i), seconds);
            } else if (kind == 'x') {
                path = QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-%1.jpg").arg(i));
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("this is not a picture\n");
                file.close();
                // The time is set after close(), since writing the file would move its
                // modification time to now and break the order.
                GalleryFixture::touch(path, seconds);
            } else {
                path = GalleryFixture::writeCapture(QStringLiteral("Orlune-%1.jpg").arg(i), seconds);
            }
            paths.append(path);
        }
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function
        // returning a list cannot do.
        EXPECT_TRUE(fixture.refreshTo(paths.size()));
        return paths;
    }
    // The chooser calls back before it returns, so a test can check `asked` right after starting
    // an export. `answer` is read when the question comes, not when the options are made.
    GalleryScreen::Options chooser() {
        GalleryScreen::Options options;
        options.chooseFolder = [this](const QString& title, const QString&, const GalleryController::FolderChosen& chosen) {
            ++asked;
            this->title = title;
            chosen(answer);
        };
        return options;
    }
    // toggleSelecting() is a switch, so selection mode must be off when this is called; a second
    // call during a selection would end it instead.
    GalleryScreen& openSelectingAll() {
        GalleryScreen& tab = fixture.open(chooser());
        tab.controller().toggleSelecting();
        tab.controller().selectAll();
        return tab;
    }
    // Waits for both conditions, as the tests read the selection and the batch's results
    // afterwards. A cancelled export stays in selection mode, so this would run into its 60
    // seconds and return false.
    static bool ended(const GalleryScreen& tab) {
        return spinUntil([&] { return !tab.controller().selecting() && !tab.controller().batch().isRunning(); }, std::chrono::seconds(60));
    }
    // Hidden files are included, so that a leftover temporary file with a dotted name shows up in
    // the counts.
    QStringList exported() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Declared first, so the short time scale is in force while the gallery fixture is built and
    // until after it is destroyed.
    ScopedTimeScale fast{0.01};
    OpenedUrls opened;  // a folder shown when no file manager answers stays in the test
    GalleryFixture fixture;
    QTemporaryDir folder;
    // Initialised from `folder`, so it must stay declared below it. No value stands for a
    // cancelled chooser.
    std::optional<QString> answer = folder.path();
    int asked = 0;
    QString title;
};

TEST_F(ExportSelection, NothingListedAsksForNoFolder) {
    const QStringList paths = writeCaptures(QStringLiteral("pp"));
    GalleryScreen& tab = fixture.open(chooser());
    tab.controller().toggleSelecting();
    EXPECT_FALSE(fixture.part<SelectionBar>()->exportButton()->isEnabled()) << "nothing selected";
    // Goes to the controller directly, since a disabled button passes no click on: the controller
    // must refuse an empty selection by itself.
    tab.controller().exportSelection();
    EXPECT_EQ(asked, 0);

    tab.controller().selectAll();
    EXPECT_TRUE(fixture.part<SelectionBar>()->exportButton()->isEnabled());
    // The files go after they were selected, which makes this a different case from an empty
    // selection: something was chosen, but nothing listed is left to export.
    for (const QString& path : paths) QFile::remove(path);
    ASSERT_TRUE(fixture.refreshTo(0));
    tab.controller().exportSelection();
    EXPECT_EQ(asked, 0) << "every selected file is gone";
}

TEST_F(ExportSelection, CancellingKeepsTheSelection) {
    writeCaptures(QStringLiteral("ppv"));
    answer.reset();
    GalleryScreen& tab = openSelectingAll();
    fixture.part<SelectionBar>()->exportButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(title, "Choose where to save 3 exported captures.") << "videos count too";
    EXPECT_TRUE(tab.controller().selecting());
    EXPECT_EQ(tab.controller().selection().size(), 3);
    EXPECT_FALSE(tab.controller().batch().isRunning());
    // A total of zero shows that the batch was not started at all, rather than started and stopped
    // again.
    EXPECT_EQ(tab.controller().batch().total(), 0);
    EXPECT_TRUE(exported().isEmpty());
}

TEST_F(ExportSelection, TheOutcomeShapesTheMessageAndTheFirstFileIsShown) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    FileManagerOnItsOwnThread fileManager;
    if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
    // `kinds` is read by writeCaptures(), and its indexes give the file names. In "pxpxp" indexes
    // 1 and 3 cannot be read, so three files are written and the message counts 2 of 5 but names
    // just the first, Orlune-1.jpg. Videos count as skipped, not as failed.
    const struct {
        const char* selection;
        const char* kinds;
        std::optional<QString> message;
        int written;
    } table[] = {
        {"two photos", "pp", std::nullopt, 2},
        {"two photos and a video", "pvp", QStringLiteral("2 exported · 1 videos skipped"), 2},
        {"one of five fails", "ppxpp",
         QStringLiteral("Orlune-2.jpg: The photo could not be read: The image could not be opened."), 4},
        {"two of five fail", "pxpxp",
         QStringLiteral("2 of 5 photos could not be exported. Orlune-1.jpg: The photo could not be read: The image "
                        "could not be opened."),
         3},
        {"videos only", "vv", QStringLiteral("0 exported · 2 videos skipped"), 0},
    };
    // The fake's list of calls grows over the whole table, so the expected count does too: one for
    // each of the first four rows, and still 4 after "videos only".
    int reveals = 0;
    for (const auto& row : table) {
        // Exports do not replace earlier ones but take new names, so leftovers would spoil both
        // the count and the expected name of the first file.
        for (const QString& name : exported()) QFile::remove(QDir(folder.path()).filePath(name));
        const QStringList paths = writeCaptures(QString::fromLatin1(row.kinds));
        GalleryScreen& tab = openSelectingAll();
        tab.controller().exportSelection();
        ASSERT_TRUE(ended(tab)) << row.selection;
        EXPECT_EQ(tab.controller().exportMessage(), row.message) << row.selection;
        EXPECT_TRUE(tab.controller().selection().isEmpty()) << row.selection;
        EXPECT_EQ(exported().size(), row.written) << row.selection;
        if (row.written > 0) {
            ++reveals;
            // The call to the file manager may arrive after the batch has ended, so it needs a
            // wait of its own.
            ASSERT_TRUE(spinUntil([&] { return fileManager.manager().calls().size() == reveals; })) << row.selection;
            // The gallery's order is newest first, and so is the export's.
            const QString first = QDir(folder.path()).filePath(QFileInfo(paths.at(0)).completeBaseName() +
                                                               QStringLiteral("-export.jpg"));
            EXPECT_EQ(fileManager.manager().calls().last().first, QStringList{QUrl::fromLocalFile(first).toString()})
                << row.selection;
        }
    }
    // The last row wrote nothing; an unwanted call for it would need time to arrive before its
    // absence means anything.
    waitProvingNothing(std::chrono::seconds(5));
    EXPECT_EQ(fileManager.manager().calls().size(), reveals) << "nothing is shown when nothing was written";
    EXPECT_TRUE(opened.urls.isEmpty());
}

// An export whose first file nothing shows (no file manager on the bus, an
// xdg-open that fails): the row keeps the export's outcome and says where
// the folder is after it.
TEST_F(ExportSelection, AFolderNothingShowsIsToldAfterTheOutcome) {
    const ScopedTimeScale real(1);  // the outcome stays on the row until the file manager answers
    const FakeOpener opener(FakeOpener::Outcome::fails);
    writeCaptures(QStringLiteral("pvp"));
    GalleryScreen& tab = openSelectingAll();
    tab.controller().exportSelection();
    ASSERT_TRUE(ended(tab));
    // The end of the batch is too early to look: the row first shows the outcome alone and gains
    // the folder once showing it has failed.
    const auto told = [&] {
        const auto& message = tab.controller().exportMessage();
        return message && message->contains(QStringLiteral("no method available"));
    };
    ASSERT_TRUE(spinUntil(told, std::chrono::seconds(30)));
    const QString message = *tab.controller().exportMessage();
    // The space at the end of the prefix matters: it shows that more text follows the outcome on
    // the same row.
    EXPECT_TRUE(message.startsWith(QStringLiteral("2 exported · 1 videos skipped "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir(folder.path()).absolutePath())) << message.toStdString();
    EXPECT_EQ(opener.opened(), QStringList{QUrl::fromLocalFile(QDir(folder.path()).absolutePath()).toString()});
    EXPECT_EQ(exported().size(), 2);
}

TEST_F(ExportSelection, TheBarShowsTheProgressInPlaceOfTheButtons) {
    writeCaptures(QStringLiteral("ppppppp"));
    GalleryScreen& tab = openSelectingAll();
    SelectionBar& bar = *fixture.part<SelectionBar>();
    struct Seen {
        QString count;
        bool progress;
        bool buttons;
    };
    QList<Seen> seen;
    // Takes one snapshot of the bar. isHidden() reads the widget's own flag, so the result does
    // not depend on whether the bar around it is on screen. `buttons` is true as soon as one of
    // the four is not hidden.
    const auto look = [&] {
        bool buttons = false;
        for (QAbstractButton* button : {bar.selectAllButton(), bar.deleteButton(), bar.shareButton(), bar.exportButton()})
            buttons = buttons || !button->isHidden();
        seen.append({bar.exportCount()->text(), !bar.exportProgress()->isHidden(), buttons});
    };
    // Connected before the click, so that no step is missed.
    QObject::connect(&tab.controller().batch(), &BatchExport::completedChanged, &tab, look);
    bar.exportButton()->click();
    // This extra look records the state before any photo is done, "0/7". With one look per
    // finished photo that makes 1 + 7 = 8 entries.
    look();
    ASSERT_TRUE(ended(tab));
    ASSERT_EQ(seen.size(), 8);
    EXPECT_EQ(seen.at(0).count, "0/7");
    for (int i = 0; i < 7; ++i) {
        const Seen& step = seen.at(i + 1);
        EXPECT_EQ(step.count, QStringLiteral("%1/7").arg(i + 1));
        EXPECT_TRUE(step.progress) << i;
        EXPECT_FALSE(step.buttons) << i;
    }
    EXPECT_EQ(bar.exportProgress()->value(), bar.exportProgress()->maximum());
    EXPECT_FALSE(fixture.part<QWidget>(QStringLiteral("selectionBar"))->isVisible()) << "selection mode ended with the export";
    EXPECT_FALSE(tab.controller().exportMessage().has_value()) << "a clean export says nothing";
    EXPECT_TRUE(bar.exportProgress()->isHidden()) << "the buttons are back for the next time";
    EXPECT_FALSE(bar.exportButton()->isHidden());
}

TEST_F(ExportSelection, ARunGoesOnWhenTheTabIsLeft) {
    writeCaptures(QStringLiteral("pppp"));
    GalleryScreen& tab = openSelectingAll();
    tab.controller().exportSelection();
    // Without a run in progress at this point, closing the tab would prove nothing.
    ASSERT_TRUE(tab.controller().batch().isRunning());
    fixture.close();
    // Leaves hidden files out, unlike exported(). Both giving 8 at the end means that no hidden
    // file remains.
    const auto published = [&] { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); };
    EXPECT_TRUE(spinUntil([&] { return published().size() == 4; }, std::chrono::seconds(60)));
    GalleryScreen& again = openSelectingAll();
    again.controller().exportSelection();
    ASSERT_TRUE(ended(again));
    // Four files from each run make 8; had the second run overwritten the first, there would still
    // be 4.
    EXPECT_EQ(published().size(), 8) << "the second export took new names";
    EXPECT_EQ(exported().size(), 8) << "no temporary file is left";
}

}  // namespace
