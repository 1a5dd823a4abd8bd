// What an interrupted update leaves behind, and an armed swap whose helper
// is gone before the quit.
#include "platform/files/private_folder.h"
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

#include <optional>
#include <ostream>

namespace {

using Kind = UpdateInstallState::Kind;

bool writeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

constexpr auto kOurPart = "Tamsel-2.0-linux-x86_64.tar.gz.part";
constexpr auto kOurSignaturePart = "Tamsel-2.0-linux-x86_64.tar.gz.sig.part";
constexpr auto kOurStaged = ".Orlune.staged-0f8e2b1c-3d4a-4b5c-9d6e-7f8091a2b3c4";
constexpr auto kOurOldInstall = ".Orlune.staged-0f8e2b1c-3d4a-4b5c-9d6e-7f8091a2b3c4.old";

// One thing found by the sweep: a file in the download folder, or a folder
// beside the install. The place it is found in may be a link to a folder
// elsewhere; whether the sweep removes it.
struct SweepCase {
    const char* label;
    bool staged;     // a folder beside the install, else a file among the downloads
    const char* name;
    enum class Place { real, link, openToOthers } place;
    bool lockHeld;
    bool removed;
};

std::ostream& operator<<(std::ostream& out, const SweepCase& sweep) { return out << sweep.label; }

using Place = SweepCase::Place;

class UpdateLeftoverSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    void SetUp() override {
        const SweepCase& sweep = GetParam();
        const QString real = sweep.place == Place::link ? elsewhere() : place();
        ASSERT_TRUE(PrivateFolder::make(real).has_value());
        if (sweep.place == Place::openToOthers) {
            ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
        }
        if (sweep.place == Place::link) {
            ASSERT_TRUE(QFile::link(real, place()));
        }
        if (sweep.staged) {
            ASSERT_TRUE(QDir().mkpath(real + u'/' + QLatin1String(sweep.name) + QStringLiteral("/bin")));
            ASSERT_TRUE(writeFile(real + u'/' + QLatin1String(sweep.name) + QStringLiteral("/bin/orlune")));
        } else {
            ASSERT_TRUE(writeFile(real + u'/' + QLatin1String(sweep.name)));
        }
        found = real + u'/' + QLatin1String(sweep.name);
    }

    QString place() const { return scratch.filePath(GetParam().staged ? QStringLiteral("Apps") : QStringLiteral("Updates")); }
    QString elsewhere() const { return scratch.filePath(QStringLiteral("Downloads")); }
    QString lockPath() const { return scratch.filePath(QStringLiteral("app.lock")); }
    UpdateLeftovers::Places places() const {
        return {lockPath(), scratch.filePath(QStringLiteral("Apps")), scratch.filePath(QStringLiteral("Updates"))};
    }

    QTemporaryDir scratch;
    QString found;
};

TEST_P(UpdateLeftoverSweep, RemovesOnlyItsOwnNamesInItsOwnFolders) {
    const SweepCase& sweep = GetParam();
    std::optional<LockHolder> holder;
    if (sweep.lockHeld) {
        holder.emplace(lockPath());
        ASSERT_TRUE(holder->holds());
    }
    const QStringList removed = UpdateLeftovers::sweep(places());
    EXPECT_EQ(removed, sweep.removed ? QStringList{found} : QStringList());
    EXPECT_EQ(QFileInfo::exists(found), !sweep.removed);
    if (sweep.staged && !sweep.removed) {
        EXPECT_TRUE(QFileInfo::exists(found + QStringLiteral("/bin/orlune")));
    }
    if (sweep.place == Place::link) {
        EXPECT_TRUE(QFileInfo(place()).isSymLink());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateLeftoverSweep,
    ::testing::Values(
        SweepCase{"aForeignPartBehindALinkedFolder", false, "x.part", Place::link, false, false},
        SweepCase{"ourNameBehindALinkedFolder", false, kOurPart, Place::link, false, false},
        SweepCase{"aForeignPartInTheRealFolder", false, "x.part", Place::real, false, false},
        SweepCase{"aForeignPartNamedAlmostLikeOurs", false, "Tamsel-2.0-linux-x86_64.tar.gz.crdownload.part", Place::real, false, false},
        SweepCase{"ourPackagePart", false, kOurPart, Place::real, false, true},
        SweepCase{"ourSignaturePart", false, kOurSignaturePart, Place::real, false, true},
        SweepCase{"ourPartWhileTheLockIsHeld", false, kOurPart, Place::real, true, false},
        SweepCase{"ourPartInAFolderOpenToOthers", false, kOurPart, Place::openToOthers, false, false},
        SweepCase{"ourStagedCopyBehindALinkedParent", true, kOurStaged, Place::link, false, false},
        SweepCase{"aForeignFolderUnderTheStagedPrefix", true, ".Orlune.staged-mine", Place::real, false, false},
        SweepCase{"ourStagedCopy", true, kOurStaged, Place::real, false, true},
        SweepCase{"theOldInstallASwapLeft", true, kOurOldInstall, Place::real, false, true},
        SweepCase{"ourStagedCopyWhileTheLockIsHeld", true, kOurStaged, Place::real, true, false}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.label); });

// Links named like our leftovers are removed themselves, never what they
// reach; and without a lock to ask nothing goes.
TEST(UpdateLeftoverLinks, ALinkNamedLikeALeftoverLeavesItsTargetAlone) {
    QTemporaryDir scratch;
    const QString apps = scratch.filePath(QStringLiteral("Apps")), updates = scratch.filePath(QStringLiteral("Updates"));
    const QString precious = scratch.filePath(QStringLiteral("precious"));
    ASSERT_TRUE(QDir().mkpath(apps));
    ASSERT_TRUE(PrivateFolder::make(updates).has_value());
    ASSERT_TRUE(QDir().mkpath(precious + QStringLiteral("/inside")));
    ASSERT_TRUE(writeFile(precious + QStringLiteral("/inside/file")));
    ASSERT_TRUE(QFile::link(precious, apps + u'/' + QLatin1String(kOurStaged)));
    ASSERT_TRUE(QFile::link(precious + QStringLiteral("/inside/file"), updates + u'/' + QLatin1String(kOurPart)));
    // A staged copy holding a link to a folder elsewhere: the link goes, not what it reaches.
    ASSERT_TRUE(QDir().mkpath(apps + u'/' + QLatin1String(kOurOldInstall)));
    ASSERT_TRUE(QFile::link(precious, apps + u'/' + QLatin1String(kOurOldInstall) + QStringLiteral("/lib")));

    EXPECT_EQ(UpdateLeftovers::sweep({{}, apps, updates}), QStringList()) << "no lock to ask";
    EXPECT_EQ(UpdateLeftovers::sweep({scratch.filePath(QStringLiteral("app.lock")), apps, updates}),
              QStringList{apps + u'/' + QLatin1String(kOurOldInstall)});
    EXPECT_TRUE(QFileInfo(apps + u'/' + QLatin1String(kOurStaged)).isSymLink());
    EXPECT_TRUE(QFileInfo(updates + u'/' + QLatin1String(kOurPart)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious + QStringLiteral("/inside/file")));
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
