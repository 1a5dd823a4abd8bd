/*
 * Drives an export of several captures through the real widgets, from the select button to the
 * message shown at the end. Six photos and one movie are written and selected, the folder is
 * entered in the visible file dialog, and the photos must arrive there while the movie is counted
 * as skipped. The dialog is looked up among the application's top-level widgets, since the test
 * gets no pointer to it from the gallery. Progress is watched through the batch's signal, which
 * has to be connected before the dialog is accepted.
 */
#include "support/fakes/fake_file_manager.h"
#include "gallery_fixture.h"

#include "core/capture_file_naming.h"
#include "editing/batch_export.h"
#include "gallery_ui/selection_bar.h"
#include "support/media/test_media.h"
#include "support/spin_until.h"
#include "ui/controls/capsule_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns null while no file dialog is visible, so that callers can poll it until one appears.
QFileDialog* openFolderDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Tried as a person would: the real folder dialog, a folder typed into it,
// "Export Here" clicked; pictures of the bar while exporting and of the
// message afterwards are left in the build folder.
TEST(ExportDialog, ExportsIntoTheFolderChosenInTheDialog) {
    // Nothing outside the test is asked to show the file.
    FileManagerOnItsOwnThread fileManager;
    OpenedUrls opened;
    GalleryFixture fixture;
    const QDir captures(CaptureFileNaming::outputDirectory());
    // Name and file time carry the same second, 1700000000 to 1700000005, and the movie below is
    // later than all of them. The hues run from 0 to 250, giving each photo its own colour.
    for (int i = 0; i < 6; ++i) {
        const QString path = captures.filePath(QStringLiteral("Orlune-%1.jpg").arg(1'700'000'000 + i));
        ASSERT_TRUE(TestMedia::writeJpeg(path, TestMedia::picture(QSize(2400, 1800), QColor::fromHsv(i * 50, 160, 200))));
        GalleryFixture::touch(path, 1'700'000'000 + i);
    }
    GalleryFixture::writeCapture(QStringLiteral("Orlune-1700000100.mov"), 1'700'000'100);
    ASSERT_TRUE(fixture.refreshTo(7));

    GalleryScreen& tab = fixture.open({}, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.window.get()));
    QTest::mouseClick(fixture.part<QAbstractButton>(QStringLiteral("selectButton")), Qt::LeftButton);
    QTest::mouseClick(fixture.part<SelectionBar>()->selectAllButton(), Qt::LeftButton);
    ASSERT_EQ(tab.controller().selection().size(), 7);
    QTest::mouseClick(fixture.part<SelectionBar>()->exportButton(), Qt::LeftButton);

    QFileDialog* dialog = nullptr;
    // The assignment inside the condition keeps the dialog that ended the wait for the checks
    // below.
    ASSERT_TRUE(spinUntil([&] { return (dialog = openFolderDialog()) != nullptr; }));
    EXPECT_EQ(dialog->windowTitle(), "Choose where to save 7 exported captures.");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Export Here");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    QTemporaryDir folder;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // Pasted whole: typed key by key, the dialog's completer selects the
    // folders passed on the way ("/", "tmp") along with the one meant.
    name->selectAll();
    name->insert(folder.path());
    // Checked before accepting, so a misread path stops the test instead of exporting somewhere
    // else.
    ASSERT_EQ(dialog->selectedFiles(), QStringList{folder.path()});
    QPushButton* accept = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Export Here")) accept = button;
    ASSERT_NE(accept, nullptr);

    const QString pictures = qEnvironmentVariable("ORLUNE_BUILD_DIR");
    bool grabbed = false;
    // The half-done state exists only while the export runs, so the picture is taken from inside
    // the signal, at 2 of the 7 selected. A failed save leaves `grabbed` false and is caught after
    // the run.
    QObject::connect(&tab.controller().batch(), &BatchExport::completedChanged, &tab, [&](int completed) {
        if (completed != 2 || grabbed) return;
        grabbed = fixture.window->grab().save(QDir(pictures).filePath("export-progress.png"));
    });
    ASSERT_TRUE(spinUntil([&] { return accept->isEnabled(); }));
    // A closed dialog may be hidden or already deleted; QPointer turns null in the second case,
    // where the raw pointer would dangle.
    QPointer<QFileDialog> open(dialog);
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !open || !open->isVisible(); })) << "the dialog took the folder";

    // Both conditions are needed: the run must have stopped and the gallery must have left
    // selecting before files and message are compared.
    ASSERT_TRUE(spinUntil([&] { return !tab.controller().selecting() && !tab.controller().batch().isRunning(); }, std::chrono::seconds(90)))
        << "running " << tab.controller().batch().isRunning() << ", " << tab.controller().batch().completed() << " of " << tab.controller().batch().total()
        << ", selecting " << tab.controller().selecting() << ", in the folder: "
        << qPrintable(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).join(' '));
    EXPECT_TRUE(grabbed);
    // Seven were selected and the movie is not written, which leaves 6 files.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(tab.controller().exportMessage(), QStringLiteral("6 exported · 1 videos skipped"));
    ASSERT_TRUE(spinUntil([&] { return fixture.part<QLabel>(QStringLiteral("exportMessage"))->isVisible(); }));
    // The strip lays itself out again without the bar before the picture is taken.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.window->grab().save(QDir(pictures).filePath("export-message.png")));
    if (fileManager.registered()) {
        // One call is expected for the whole batch, not one per photo, and only if the fake could
        // register itself.
        EXPECT_TRUE(spinUntil([&] { return fileManager.manager().calls().size() == 1; }));
    }
}

}  // namespace
