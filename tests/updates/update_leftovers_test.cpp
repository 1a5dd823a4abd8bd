// What an interrupted update leaves behind, and an armed swap whose helper
// is gone before the quit.
#include "support/spin_until.h"
#include "support/updates/install_rig.h"
#include "support/updates/lock_holder.h"
#include "updates/package_stager.h"
#include "updates/update_installer.h"
#include "updates/update_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using Kind = UpdateInstallState::Kind;

bool writeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// An install's parent with staged copies, a link under a staged name, the
// install itself and a download folder with parts and a kept package.
class UpdateLeftoverSweep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(parent() + QStringLiteral("/Orlune/bin")));
        ASSERT_TRUE(QDir().mkpath(staged() + QStringLiteral("/bin")));
        ASSERT_TRUE(writeFile(staged() + QStringLiteral("/bin/orlune")));
        ASSERT_TRUE(QDir().mkpath(oldCopy()));
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        ASSERT_TRUE(writeFile(elsewhere() + QStringLiteral("/precious")));
        ASSERT_TRUE(QFile::link(elsewhere(), stagedLink()));
        ASSERT_TRUE(QDir().mkpath(downloads()));
        for (const QString& name : downloadNames()) ASSERT_TRUE(writeFile(downloads() + u'/' + name));
        ASSERT_TRUE(QFile::link(elsewhere() + QStringLiteral("/precious"), downloads() + QStringLiteral("/linked.part")));
    }

    UpdateLeftovers::Places places() const { return {lockPath(), parent(), downloads()}; }
    QString parent() const { return scratch.filePath(QStringLiteral("Apps")); }
    QString staged() const { return parent() + u'/' + QLatin1String(PackageStager::kStagedPrefix) + QStringLiteral("1"); }
    QString oldCopy() const { return staged() + QStringLiteral(".old"); }
    QString stagedLink() const { return parent() + u'/' + QLatin1String(PackageStager::kStagedPrefix) + QStringLiteral("link"); }
    QString elsewhere() const { return scratch.filePath(QStringLiteral("elsewhere")); }
    QString downloads() const { return scratch.filePath(QStringLiteral("Updates")); }
    QString lockPath() const { return scratch.filePath(QStringLiteral("app.lock")); }
    static QStringList downloadNames() {
        return {QStringLiteral("Tamsel-2.0-linux-x86_64.tar.gz.part"), QStringLiteral("Tamsel-2.0-linux-x86_64.tar.gz.sig.part"),
                QStringLiteral("Tamsel-1.9-linux-x86_64.tar.gz")};
    }

    void expectLinksAndTheirTargetsKept() const {
        EXPECT_TRUE(QFileInfo(stagedLink()).isSymLink());
        EXPECT_TRUE(QFileInfo(downloads() + QStringLiteral("/linked.part")).isSymLink());
        EXPECT_TRUE(QFileInfo::exists(elsewhere() + QStringLiteral("/precious")));
        EXPECT_TRUE(QFileInfo::exists(parent() + QStringLiteral("/Orlune/bin")));
        EXPECT_TRUE(QFileInfo::exists(downloads() + QStringLiteral("/Tamsel-1.9-linux-x86_64.tar.gz")));
    }

    QTemporaryDir scratch;
};

TEST_F(UpdateLeftoverSweep, StagedCopiesAndPartsGoWhileTheLockIsFree) {
    const QStringList removed = UpdateLeftovers::sweep(places());
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()),
              (QSet<QString>{staged(), oldCopy(), downloads() + u'/' + downloadNames().at(0),
                             downloads() + u'/' + downloadNames().at(1)}));
    EXPECT_FALSE(QFileInfo::exists(staged()));
    EXPECT_FALSE(QFileInfo::exists(oldCopy()));
    EXPECT_FALSE(QFileInfo::exists(downloads() + u'/' + downloadNames().at(0)));
    expectLinksAndTheirTargetsKept();
}

TEST_F(UpdateLeftoverSweep, EverythingStaysWhileAnotherProcessHoldsTheLock) {
    LockHolder holder(lockPath());
    ASSERT_TRUE(holder.holds());
    EXPECT_EQ(UpdateLeftovers::sweep(places()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(staged() + QStringLiteral("/bin/orlune")));
    EXPECT_TRUE(QFileInfo::exists(oldCopy()));
    for (const QString& name : downloadNames()) EXPECT_TRUE(QFileInfo::exists(downloads() + u'/' + name)) << name.toStdString();
    expectLinksAndTheirTargetsKept();

    holder.kill();
    EXPECT_FALSE(UpdateLeftovers::sweep(places()).isEmpty()) << "once the lock is free";
}

TEST_F(UpdateLeftoverSweep, NothingGoesWithoutALockToAsk) {
    UpdateLeftovers::Places unknown = places();
    unknown.lockPath.clear();
    EXPECT_EQ(UpdateLeftovers::sweep(unknown), QStringList());
    EXPECT_TRUE(QFileInfo::exists(staged()));
}

// The process of the swap helper armed for `lockPath`, found by its arguments.
qint64 swapHelperOf(const QString& lockPath) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        const qsizetype lock = arguments.indexOf("--lock");
        if (lock >= 0 && lock + 1 < arguments.size() && arguments.at(lock + 1) == QFile::encodeName(lockPath)) return pid;
    }
    return 0;
}

// A helper gone between arming and the quit: the application stays, says so,
// and keeps the package.
TEST(ArmedSwap, AGoneHelperKeepsTheApplicationAndThePackage) {
    int quits = 0;
    InstallRig rig(QStringLiteral("1.0"), QStringLiteral("2.0"), [&] { ++quits; });
    rig.offer();
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(Kind::ready)) << rig.updates.install().message().toStdString();
    ASSERT_TRUE(rig.updates.downloadStore().has_value());
    const QString package = *rig.updates.downloadStore();
    EXPECT_TRUE(QFileInfo::exists(package)) << "kept until the quit";

    const qint64 helper = swapHelperOf(rig.lockPath());
    ASSERT_GT(helper, 0);
    ASSERT_EQ(::kill(pid_t(helper), SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(helper)) ||
                                       QFileInfo(QStringLiteral("/proc/%1/exe").arg(helper)).symLinkTarget().isEmpty(); },
                          std::chrono::seconds(10)));

    rig.updates.relaunch();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(rig.updates.install(),
              UpdateInstallState::failed(
                  QStringLiteral("The update could not be armed: its helper stopped. The downloaded package is kept.")));
    EXPECT_TRUE(QFileInfo::exists(package));
}

// With its helper waiting, the relaunch quits and the package goes.
TEST(ArmedSwap, AWaitingHelperLetsTheRelaunchQuit) {
    int quits = 0;
    InstallRig rig(QStringLiteral("1.0"), QStringLiteral("2.0"), [&] { ++quits; });
    rig.offer();
    rig.updates.downloadAndInstall();
    ASSERT_TRUE(rig.waitFor(Kind::ready)) << rig.updates.install().message().toStdString();
    const QString package = rig.updates.downloadStore().value_or(QString());
    rig.updates.relaunch();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(rig.updates.install(), UpdateInstallState::ready());
    EXPECT_FALSE(QFileInfo::exists(package));
}

}  // namespace
