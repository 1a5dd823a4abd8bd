// The sheets' actions against the real installer: a signed dummy package
// served on 127.0.0.1. Everything that knows the package server is in
// `InstallerBench` below; the tests speak only to an UpdateCheck and the
// bench's counts.
#include "support/updates/install_rig.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "updates/update_check.h"
#include "updates/update_progress_sheet.h"
#include "updates/update_sheet.h"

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

    UpdateCheck& checker() { return rig_.updates; }
    UpdateRelease offer() const { return *rig_.updates.available(); }
    int packageRequests() const {
        const QList<RecordedRequest> requests = rig_.server.requests();
        return int(std::ranges::count_if(requests, [](const RecordedRequest& request) {
            return request.target().startsWith("/assets/") && request.target().endsWith(".tar.gz");
        }));
    }
    // Offers the release with its package answered only once released.
    void offerHeld() { offer(true); }
    void offerAtOnce() { offer(false); }
    void releaseDownloads() { rig_.server.release(); }

private:
    void offer(bool held) {
        const QString name = QStringLiteral("/Orlune-%1-linux-%2.tar.gz").arg(rig_.release(), QSysInfo::buildCpuArchitecture());
        const QByteArray package = rig_.releasePackage();
        UpdateRelease offered{rig_.release(), QStringLiteral("Notes"),
                              rig_.server.url(QStringLiteral("/releases/") + rig_.release()), rig_.server.url(name),
                              rig_.server.url(name + QStringLiteral(".sig"))};
        rig_.server.enqueue(ScriptedReply{200, {}, TestPackage::sign(package)});
        rig_.server.enqueue(ScriptedReply::redirect(rig_.server.url(QStringLiteral("/assets") + name)));
        ScriptedReply reply{200, {{"Content-Type", "application/gzip"}}, package};
        reply.hold = held;
        rig_.server.enqueue(reply);
        rig_.updates.setAvailable(offered);
    }

    InstallRig rig_;
};

std::unique_ptr<InstallerBench> makeBench(const QString& version, bool held = false) {
    auto bench = std::make_unique<InstallerBench>(version);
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

}  // namespace
