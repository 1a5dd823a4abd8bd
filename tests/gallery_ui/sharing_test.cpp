/*
 * Exercises the ways a capture leaves the gallery: revealing its folder, copying, mailing and
 * opening it from the share menu, and popping that menu up. The fixture lists one capture, and
 * each reveal test puts its own surroundings in place, a file manager on the session bus or a fake
 * opener, before it clicks the hero card's folder button. Answers come asynchronously, so the
 * tests spin the event loop until a fake has recorded a call or the controller's message has
 * changed.
 */
#include "support/fakes/fake_file_manager.h"
#include "support/fakes/fake_opener.h"
#include "gallery_fixture.h"
#include "support/quiet_period.h"

#include "gallery_ui/hero_card.h"
#include "support/spin_until.h"
#include "ui/controls/reveal_note.h"
#include "ui/controls/share_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class Sharing : public ::testing::Test {
protected:
    void SetUp() override {
        capture = GalleryFixture::writeCapture(QStringLiteral("Orlune-1.jpg"), 1'700'000'001);
        ASSERT_TRUE(fixture.refreshTo(1));
    }
    // Matches the whole title, ellipsis included, and gives null when no entry has it; callers use
    // the result at once, so a retitled entry must be changed here too.
    QAction* action(QMenu* menu, const QString& title) {
        for (QAction* entry : menu->actions())
            if (entry->text() == title) return entry;
        return nullptr;
    }
    GalleryFixture fixture;
    QString capture;
};

TEST_F(Sharing, RevealAsksTheFileManagerFromBothPlaces) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    FileManagerOnItsOwnThread fileManager;
    if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
    // In place before the first click, so that a URL opened at any moment of the test is recorded.
    OpenedUrls opened;
    GalleryScreen& tab = fixture.open();
    tab.hero()->actions().at(2)->click();  // Folder
    std::unique_ptr<QMenu> menu(tab.menuFor(*tab.controller().featured(), nullptr));
    action(menu.get(), QStringLiteral("Show in Folder"))->trigger();
    // One call comes from the hero card's button and one from the menu entry; both travel over the
    // bus, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return fileManager.manager().calls().size() == 2; }));
    const QString uri = QUrl::fromLocalFile(capture).toString();
    // Both calls must name the capture itself, whereas without a file manager only its folder is
    // opened.
    for (const auto& call : fileManager.manager().calls()) {
        EXPECT_EQ(call.first, QStringList{uri});
        EXPECT_EQ(call.second, QString());
    }
    // That nothing happens cannot be waited for as a condition, so a fixed 50 ms gives a late
    // fallback the time to show itself.
    waitProvingNothing(std::chrono::milliseconds(50));
    EXPECT_TRUE(opened.urls.isEmpty()) << "a file manager that answers is not bypassed";
}

TEST_F(Sharing, WithoutAFileManagerTheFolderOpens) {
    const FakeOpener opener;
    GalleryScreen& tab = fixture.open();
    tab.hero()->actions().at(2)->click();
    const QString folder = QFileInfo(capture).absolutePath();
    // Read straight after the click with no event loop between, so the notice has to be set before
    // the click returns.
    EXPECT_EQ(tab.controller().exportMessage(), RevealNote::openingText(folder)) << "said at once";
    ASSERT_TRUE(spinUntil([&] { return !opener.opened().isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(opener.opened().first(), QUrl::fromLocalFile(folder).toString());
    ASSERT_TRUE(spinUntil([&] { return !tab.controller().exportMessage(); }, std::chrono::seconds(30)))
        << "an opener that opens is not a failure, and the opening notice goes with its answer";
}

// No file manager on the bus and an opener that fails ("no method
// available"): the message row says at once that the folder is opening, then
// where it is, for longer than the row's usual wait, since the sentence
// carries a path.
TEST_F(Sharing, WhenNothingOpensTheFolderTheTabSaysWhereItIs) {
    // Waits run at full length here: at a scale of 0.01 a wait of 10 s would last 100 ms, less
    // than the 1000 ms allowance below, and the check on the remaining time would prove nothing.
    const ScopedTimeScale real(1);
    const FakeOpener opener(FakeOpener::Outcome::fails);
    GalleryScreen& tab = fixture.open();
    // Attached before the click, so that the opening notice is counted too.
    QSignalSpy messages(&tab.controller(), &GalleryController::exportMessageChanged);
    tab.hero()->actions().at(2)->click();  // Folder
    const QString folder = QFileInfo(capture).absolutePath();
    EXPECT_EQ(tab.controller().exportMessage(), RevealNote::openingText(folder)) << "said at once";
    const auto failed = [&] {
        const auto& message = tab.controller().exportMessage();
        return message && message->contains(QStringLiteral("no method available"));
    };
    ASSERT_TRUE(spinUntil(failed, std::chrono::seconds(30)));
    EXPECT_TRUE(tab.controller().exportMessage()->contains(folder)) << tab.controller().exportMessage()->toStdString();
    // Looked up afresh on each try, since the label may not exist until the row is first shown;
    // the wait below therefore tests for null before visibility.
    const auto shown = [&] { return tab.findChild<QLabel*>(QStringLiteral("exportMessage")); };
    ASSERT_TRUE(spinUntil([&] { return shown() && shown()->isVisible(); }));
    EXPECT_EQ(shown()->text(), *tab.controller().exportMessage());
    // The failure's wait is its own, started when it came, not the rest of the opening notice's.
    auto* timer = tab.controller().findChild<QTimer*>(QStringLiteral("messageTimer"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    const double wait = GalleryController::readingSeconds(*tab.controller().exportMessage());
    EXPECT_GT(wait, GalleryController::kMessageSeconds) << "a sentence with a path takes longer to read";
    // The second taken off allows for the time spent spinning since the failure started the timer.
    EXPECT_GT(timer->remainingTime(), TimeScale::milliseconds(wait) - 1000);
    EXPECT_EQ(messages.count(), 3) << "opening, cleared, the failure";
}

TEST_F(Sharing, TheShareMenuCopiesOpensAndMails) {
    // A scripted xdg-email writes each argument it gets on a line of its own to the record file.
    // Its folder goes to the front of PATH, so it is found before an installed one.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    // Closed before it is run: this flushes the text, and Linux can refuse to execute a file that
    // is still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);

    // The space in the second name must come through as %20 in the copied URLs and must not split
    // the path into two email arguments.
    const QStringList files{capture, QStringLiteral("/tmp/Orlune-2 with space.png")};
    QWidget window;
    std::unique_ptr<QMenu> menu(ShareMenu::build(files, &window));
    QStringList titles;
    for (QAction* entry : menu->actions()) titles.append(entry->text());
    EXPECT_EQ(titles, (QStringList{"Copy", "Send by Email…"})) << "Open is for one file";

    action(menu.get(), QStringLiteral("Copy"))->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(files.at(0)), QUrl::fromLocalFile(files.at(1))}));
    // File managers of the GNOME family read this format: the word copy, then one encoded URL to a
    // line, with no newline after the last.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(files.at(0)).toEncoded() + '\n' + QUrl::fromLocalFile(files.at(1)).toEncoded());

    action(menu.get(), QStringLiteral("Send by Email…"))->trigger();
    // The script runs in another process; until it has written, the record is missing or empty and
    // its size is 0.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(record).size() > 0; }));
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--attach", files.at(0), "--attach", files.at(1)}));

    OpenedUrls opened;
    std::unique_ptr<QMenu> single(ShareMenu::build({capture}, &window));
    action(single.get(), QStringLiteral("Open"))->trigger();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(capture)});
    qputenv("PATH", path);
    // With PATH restored, email may still be available through an installed xdg-email, so the
    // check is only that the scripted one is no longer found.
    EXPECT_FALSE(ShareMenu::canSendByEmail() && QStandardPaths::findExecutable("xdg-email").startsWith(bin.path()));
}

TEST_F(Sharing, NoActiveWindowNoMenu) {
    // The case without an active window runs first, before the fixture's window is opened and made
    // active.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(ShareMenu::popUp({capture}), nullptr);
    GalleryScreen& tab = fixture.open();
    QApplication::setActiveWindow(fixture.window.get());
    if (QApplication::activeWindow() != fixture.window.get()) GTEST_SKIP() << "the platform activates no window";
    QMenu* menu = ShareMenu::popUp({capture});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), "Copy");
    menu->close();
    (void)tab;
}

}  // namespace

