// "Where Captures Are Saved" on a desktop where nothing opens folders: no file
// manager on the session bus and an xdg-open that fails ("no method
// available"). The menu says so over the window, with the folder's path,
// instead of doing nothing.
#include "app/orlune_commands.h"
#include "core/capture_file_naming.h"
#include "shell_models.h"
#include "support/fakes/fake_opener.h"
#include "support/spin_until.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Mnemonic marks are stripped from the menu's title only; the item's title must match exactly. The
// menu's own actions are read only after its title matched, so `menu` has to name an entry that
// opens a submenu. Returns null when either title is not found.
QAction* menuItem(const QMenuBar& bar, const QString& menu, const QString& title) {
    for (QAction* top : bar.actions()) {
        if (top->text().remove(QLatin1Char('&')) != menu) continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == title) return action;
    }
    return nullptr;
}

// The commands are built without the folder functions that other tests pass in, so choosing an
// item takes the real route to the desktop's opener, which each test replaces with a FakeOpener.
// `models` and `window` are declared before `commands` because it is built from the first and
// fills the menu bar of the second.
class FolderNotShown : public ::testing::Test {
protected:
    FolderNotShown()
        : commands(models.state, models.coordinator, models.capture, models.gallery, models.updates, models.commands,
                   models.menuActions) {
        commands.populate(window.menuBar());
        window.resize(640, 400);
        window.show();
    }

    // Looks the box up by object name on each call instead of keeping a pointer, so a null result
    // means that the box is gone from the window.
    QMessageBox* notice() const { return window.findChild<QMessageBox*>(QStringLiteral("folderNotShown")); }

    ShellModels models;
    QMainWindow window;
    OrluneCommands commands;
};

TEST_F(FolderNotShown, EachWayOfShowingTheFolderTellsWhereItIsWhenNothingOpensIt) {
    const QString folder = CaptureFileNaming::outputDirectory();
    const struct {
        const char* menu;
        const char* item;
    } table[] = {{"Help", "Where Captures Are Saved"}, {"Photos", "Show Captures Folder"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.item);
        // Made anew for each row and alive until the row ends, so the comparison below expects
        // this row's folder and nothing else.
        const FakeOpener opener(FakeOpener::Outcome::fails);
        QAction* item = menuItem(*window.menuBar(), QString::fromLatin1(row.menu), QString::fromLatin1(row.item));
        ASSERT_TRUE(item);
        item->trigger();
        // The failure is known only after another process has ended, so the box appears from the
        // event loop and not inside trigger().
        ASSERT_TRUE(spinUntil([&] { return notice() && notice()->isVisible(); }, std::chrono::seconds(30)));
        EXPECT_EQ(opener.opened(), QStringList{QUrl::fromLocalFile(folder).toString()});
        EXPECT_TRUE(notice()->text().contains(folder)) << notice()->text().toStdString();
        EXPECT_TRUE(notice()->text().contains(QStringLiteral("no method available"))) << notice()->text().toStdString();
        EXPECT_EQ(notice()->windowModality(), Qt::WindowModal);
        notice()->accept();
        // The next row must not start while this box still exists, or notice() could find the old
        // one and pass without a new failure.
        ASSERT_TRUE(spinUntil([&] { return !notice(); }));
    }
}

TEST_F(FolderNotShown, AnOpenerThatOpensIsNoFailure) {
    const FakeOpener opener;
    QAction* item = menuItem(*window.menuBar(), QStringLiteral("Help"), QStringLiteral("Where Captures Are Saved"));
    ASSERT_TRUE(item);
    item->trigger();
    ASSERT_TRUE(spinUntil([&] { return !opener.opened().isEmpty(); }, std::chrono::seconds(30)));
    // The opener's process is the application's until its end is taken in.
    ASSERT_TRUE(spinUntil([] { return qApp->findChildren<QProcess*>().isEmpty(); }, std::chrono::seconds(30)));
    // Checked only after the opener's process is gone, because a failure would be reported at its
    // end; an earlier look would find no box in either case.
    EXPECT_EQ(notice(), nullptr);
}

}  // namespace
