// The sheets' actions against the real installer: a signed dummy package
// served on 127.0.0.1. Everything that knows the package server is in
// `InstallerBench` below; the tests speak only to an UpdateCheck and the
// bench's counts.
#include "support/fakes/fake_file_manager.h"
#include "support/fakes/fake_opener.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "support/updates/install_rig.h"
#include "updates/update_check.h"
#include "updates/sheets/update_progress_sheet.h"
#include "updates/sheets/update_sheet.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/reveal_note.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using State = UpdateInstallState;
using namespace std::chrono_literals;

// The one place that knows how the package fixture is made: a checker whose
// installer fetches `version`'s signed package from the test's own server
// (InstallRig), a count of the package requests served, and a download that
// can be held part way.
class InstallerBench {
public:
    explicit InstallerBench(const QString& version) : rig_(QStringLiteral("1.0"), version) {}

    // The install was not made from a release package, so a run ends in
    // manual with the verified package kept.
    void cannotReplaceItself() { QFile::remove(rig_.root() + QStringLiteral("/orlune-install.json")); }

    UpdateCheck& checker() { return rig_.updates; }
    UpdateRelease offer() const { return *rig_.updates.available(); }
    int packageRequests() const {
        const QList<RecordedRequest> requests = rig_.server.requests();
        return int(std::ranges::count_if(requests, [](const RecordedRequest& request) {
            return request.target().startsWith("/assets/") && request.target().endsWith(".tar.gz");
        }));
    }
    // Offers the release with its package answered only once released.
    void offerHeld() { rig_.offerHeld(); }
    void offerAtOnce() { rig_.offer(); }
    void releaseDownloads() { rig_.server.release(); }

private:
    InstallRig rig_;
};

std::unique_ptr<InstallerBench> makeBench(const QString& version, bool held = false, bool replaceable = true) {
    auto bench = std::make_unique<InstallerBench>(version);
    if (!replaceable) bench->cannotReplaceItself();
    if (held) bench->offerHeld();
    else bench->offerAtOnce();
    return bench;
}

bool reachesState(UpdateCheck& updates, State::Kind kind) {
    return spinUntil([&] { return updates.install().kind() == kind; }, 20s);
}

TEST(UpdateSheetInstall, InstallStartsExactlyOneRun) {
    const auto bench = makeBench(QStringLiteral("2.0"));
    UpdateCheck& updates = bench->checker();
    UpdateSheet sheet(updates, bench->offer());
    sheet.show();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    QTest::keyClick(&sheet, Qt::Key_Return);  // the button is off once the run has begun
    ASSERT_TRUE(reachesState(updates, State::Kind::ready) || updates.install().kind() == State::Kind::manual);
    EXPECT_EQ(bench->packageRequests(), 1);
}

TEST(UpdateSheetInstall, CancelDuringAHeldDownloadClosesForGood) {
    const auto bench = makeBench(QStringLiteral("2.0"), true);
    UpdateCheck& updates = bench->checker();
    updates.downloadAndInstall();
    ASSERT_TRUE(reachesState(updates, State::Kind::downloading));
    UpdateProgressSheet sheet(updates, bench->offer());
    sheet.show();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    bench->releaseDownloads();
    EXPECT_TRUE(nothingHappensWithin(2s, [&] { return updates.install().kind() != State::Kind::idle; }))
        << "no later state comes from the cancelled run";
    EXPECT_FALSE(sheet.isVisible());
}

// A run in an install that cannot replace itself, ended in manual: the
// package it kept is what the sheets show.
std::unique_ptr<InstallerBench> keptPackageOf(const QString& version) {
    auto bench = makeBench(version, false, false);
    bench->checker().downloadAndInstall();
    EXPECT_TRUE(reachesState(bench->checker(), State::Kind::manual)) << bench->checker().install().message().toStdString();
    EXPECT_TRUE(bench->checker().downloadStore().has_value());
    return bench;
}

QStringList fileUrls(const QString& path) { return {QUrl::fromLocalFile(path).toString()}; }

TEST(UpdateSheetInstall, ShowInFolderRevealsTheKeptPackage) {
    FileManagerOnItsOwnThread fileManager;
    if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
    OpenedUrls opened;
    const auto bench = keptPackageOf(QStringLiteral("2.0"));
    UpdateCheck& updates = bench->checker();
    ASSERT_TRUE(updates.downloadStore().has_value());
    UpdateProgressSheet sheet(updates, bench->offer());
    sheet.show();
    ASSERT_EQ(sheet.primaryButton()->text(), QStringLiteral("Show in Folder"));
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !fileManager.manager().calls().isEmpty(); }));
    EXPECT_EQ(fileManager.manager().calls().front().first, fileUrls(*updates.downloadStore()));
    EXPECT_TRUE(nothingHappensWithin(300ms, [&] { return fileManager.manager().calls().size() > 1; }));
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(updates.install(), State::manual());
    EXPECT_EQ(bench->packageRequests(), 1);
}

// Show Me reveals the kept package when it is the offered version's, and
// otherwise downloads the offered version anew.
TEST(UpdateSheetInstall, ShowMeRevealsOnlyThePackageOfTheOfferedVersion) {
    struct Case {
        QString kept;
        bool reveals;
    };
    const Case cases[] = {{QStringLiteral("2.0"), true}, {QStringLiteral("1.9"), false}};
    for (const Case& c : cases) {
        FileManagerOnItsOwnThread fileManager;
        if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
        OpenedUrls opened;
        const auto bench = keptPackageOf(c.kept);
        UpdateCheck& updates = bench->checker();
        ASSERT_TRUE(updates.downloadStore().has_value()) << c.kept.toStdString();
        UpdateRelease offered = bench->offer();
        offered.version = QStringLiteral("2.0");
        updates.setAvailable(offered);
        UpdateSheet sheet(updates, offered);
        sheet.show();
        ASSERT_EQ(sheet.primaryButton()->text(), QStringLiteral("Show Me")) << c.kept.toStdString();
        QSignalSpy changes(&updates, &UpdateCheck::installChanged);
        QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
        if (c.reveals) {
            ASSERT_TRUE(spinUntil([&] { return !fileManager.manager().calls().isEmpty(); }));
            EXPECT_EQ(fileManager.manager().calls().front().first, fileUrls(*updates.downloadStore()));
            EXPECT_TRUE(nothingHappensWithin(300ms, [&] { return changes.count() > 0; })) << "no run started";
            EXPECT_EQ(updates.install(), State::manual());
        } else {
            EXPECT_EQ(updates.install(), State::downloading(0)) << "no run started";
            EXPECT_TRUE(nothingHappensWithin(300ms, [&] { return !fileManager.manager().calls().isEmpty(); }));
        }
        EXPECT_TRUE(opened.urls.isEmpty()) << c.kept.toStdString();
        updates.cancelInstall();
    }
}

// Both sheets' way to the kept package, on a desktop where nothing opens
// folders (no file manager on the bus, an xdg-open that fails): the line
// under the sheet's text says at once that the folder is opening, then where
// the package is.
TEST(UpdateSheetInstall, AKeptPackageNothingShowsIsToldWhereItIs) {
    const auto bench = keptPackageOf(QStringLiteral("2.0"));
    UpdateCheck& updates = bench->checker();
    ASSERT_TRUE(updates.downloadStore().has_value());
    const QString folder = QFileInfo(*updates.downloadStore()).absolutePath();
    UpdateSheet offer(updates, bench->offer());
    UpdateProgressSheet progress(updates, bench->offer());
    const struct {
        const char* sheet;
        QWidget* widget;
        CapsuleButton* button;
        const char* title;
    } cases[] = {{"offer", &offer, offer.primaryButton(), "Show Me"},
                 {"progress", &progress, progress.primaryButton(), "Show in Folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const FakeOpener opener(FakeOpener::Outcome::fails);
        c.widget->show();
        ASSERT_EQ(c.button->text(), QString::fromLatin1(c.title));
        QTest::mouseClick(c.button, Qt::LeftButton);
        auto* note = c.widget->findChild<RevealNote*>(QStringLiteral("revealNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible()) << "told at once";
        ASSERT_TRUE(spinUntil([&] { return note->text().contains(QStringLiteral("no method available")); }, 30s));
        EXPECT_TRUE(note->text().contains(folder)) << note->text().toStdString();
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(opener.opened(), QStringList{QUrl::fromLocalFile(folder).toString()});
        EXPECT_EQ(updates.install(), State::manual()) << "no run started";
        c.widget->close();
    }
}

}  // namespace
