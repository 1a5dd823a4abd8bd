// The sheets' actions against the real installer: a signed dummy package
// served on 127.0.0.1. Everything that knows the package server is in
// `InstallerBench` below; the tests speak only to an UpdateCheck and the
// bench's counts.
#include "support/fakes/fake_file_manager.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "updates/update_check.h"
#include "updates/update_progress_sheet.h"
#include "updates/update_sheet.h"

#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = UpdateInstallState;
using namespace std::chrono_literals;

// The one place that knows how the package fixture is made: a checker whose
// installer fetches `version`'s signed package from a server of the test's
// own, a count of the package requests it served, and a download that can be
// held part way.
struct InstallerBench {
    explicit InstallerBench(const QString& version);
    UpdateCheck& checker();
    UpdateRelease offer() const;
    int packageRequests() const;
    void holdDownloads();
    void releaseDownloads();
    // Runs an install of `version` to its end in the manual state, leaving its
    // package kept.
    void keepPackageOf(const QString& version);
};

std::unique_ptr<InstallerBench> makeBench(const QString& version) { return std::make_unique<InstallerBench>(version); }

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
    const auto bench = makeBench(QStringLiteral("2.0"));
    UpdateCheck& updates = bench->checker();
    bench->holdDownloads();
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

TEST(UpdateSheetInstall, ShowInFolderSelectsTheKeptPackage) {
    FileManagerOnItsOwnThread fileManager;
    if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
    const auto bench = makeBench(QStringLiteral("2.0"));
    UpdateCheck& updates = bench->checker();
    bench->keepPackageOf(QStringLiteral("2.0"));
    ASSERT_TRUE(updates.downloadStore().has_value());
    UpdateProgressSheet sheet(updates, bench->offer());
    sheet.show();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return fileManager.manager().calls().size() == 1; }));
    EXPECT_EQ(fileManager.manager().calls().at(0).first,
              QStringList{QUrl::fromLocalFile(*updates.downloadStore()).toString()});
    EXPECT_TRUE(sheet.isVisible());
}

TEST(UpdateSheetInstall, ShowMeRevealsTheOfferedPackageAndFetchesForAnOlderOne) {
    FileManagerOnItsOwnThread fileManager;
    if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
    {
        const auto bench = makeBench(QStringLiteral("2.0"));
        bench->keepPackageOf(QStringLiteral("2.0"));
        UpdateSheet sheet(bench->checker(), bench->offer());
        const int before = bench->packageRequests();
        QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return fileManager.manager().calls().size() == 1; }));
        EXPECT_EQ(bench->packageRequests(), before) << "nothing fetched again";
    }
    const auto bench = makeBench(QStringLiteral("2.0"));
    bench->keepPackageOf(QStringLiteral("1.9"));
    UpdateSheet sheet(bench->checker(), bench->offer());
    const int before = bench->packageRequests();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return bench->packageRequests() == before + 1; }, 20s));
    EXPECT_EQ(fileManager.manager().calls().size(), 1) << "the older package is not shown";
}

}  // namespace
