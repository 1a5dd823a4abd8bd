#include "gallery_fixture.h"

#include "gallery_ui/hero_card.h"
#include "support/spin_until.h"
#include "ui/share_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QPushButton>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A stand-in file manager that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QPair<QStringList, QString>> calls() const {
        QMutexLocker locker(&lock_);
        return calls_;
    }

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup) {
        QMutexLocker locker(&lock_);
        calls_.append({uris, startup});
    }

private:
    mutable QMutex lock_;
    QList<QPair<QStringList, QString>> calls_;
};

// The fake on its own connection and thread for as long as it lives.
class FileManagerOnItsOwnThread {
public:
    FileManagerOnItsOwnThread() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName)) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager_, QDBusConnection::ExportAllSlots);
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        manager_.moveToThread(&thread_);
        thread_.start();
    }
    ~FileManagerOnItsOwnThread() {
        thread_.quit();
        thread_.wait();
        bus_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(kName);
    }
    bool registered() const { return registered_; }
    const FakeFileManager& manager() const { return manager_; }

private:
    static inline const QString kName = QStringLiteral("fake file manager");
    QDBusConnection bus_;
    FakeFileManager manager_;
    QThread thread_;
    bool registered_ = false;
};

// Catches what would be handed to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

class Sharing : public ::testing::Test {
protected:
    void SetUp() override {
        capture = GalleryFixture::writeCapture(QStringLiteral("Orlune-1.jpg"), 1'700'000'001);
        ASSERT_TRUE(fixture.refreshTo(1));
    }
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
    OpenedUrls opened;
    GalleryScreen& tab = fixture.open();
    tab.hero()->actions().at(2)->click();  // Folder
    std::unique_ptr<QMenu> menu(tab.menuFor(*tab.featured(), nullptr));
    action(menu.get(), QStringLiteral("Show in Folder"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return fileManager.manager().calls().size() == 2; }));
    const QString uri = QUrl::fromLocalFile(capture).toString();
    for (const auto& call : fileManager.manager().calls()) {
        EXPECT_EQ(call.first, QStringList{uri});
        EXPECT_EQ(call.second, QString());
    }
    QTest::qWait(50);
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST_F(Sharing, WithoutAFileManagerTheFolderOpens) {
    OpenedUrls opened;
    GalleryScreen& tab = fixture.open();
    tab.hero()->actions().at(2)->click();
    ASSERT_TRUE(spinUntil([&] { return !opened.urls.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(QFileInfo(capture).absolutePath()));
}

TEST_F(Sharing, TheShareMenuCopiesOpensAndMails) {
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);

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
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(files.at(0)).toEncoded() + '\n' + QUrl::fromLocalFile(files.at(1)).toEncoded());

    action(menu.get(), QStringLiteral("Send by Email…"))->trigger();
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
    EXPECT_FALSE(ShareMenu::canSendByEmail() && QStandardPaths::findExecutable("xdg-email").startsWith(bin.path()));
}

TEST_F(Sharing, NoActiveWindowNoMenu) {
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

#include "sharing_test.moc"
