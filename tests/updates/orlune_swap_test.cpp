#include "support/spin_until.h"
#include "support/updates/lock_holder.h"
#include "support/updates/test_package.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// orlune-swap on its own, between an installed v1 and a staged v2, with the
// lock held by a child standing in for the application.
class OrluneSwap : public ::testing::Test {
protected:
    OrluneSwap() {
        TestPackage::writeInstall(root(), TestPackage::install(QStringLiteral("1.0"), QSysInfo::buildCpuArchitecture(), marker()));
        TestPackage::writeInstall(staged(), TestPackage::install(QStringLiteral("2.0"), QSysInfo::buildCpuArchitecture(), marker()));
    }
    ~OrluneSwap() override {
        QFile file(marker());
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> words = file.readAll().trimmed().split(' ');
            if (words.size() == 2 && words.at(1).toInt() > 0) ::kill(words.at(1).toInt(), SIGKILL);
        }
    }

    QString root() const { return folder.path() + QStringLiteral("/Orlune"); }
    QString staged() const { return folder.path() + QStringLiteral("/.Orlune.staged-1"); }
    QString marker() const { return folder.path() + QStringLiteral("/marker"); }
    QString lock() const { return folder.path() + QStringLiteral("/app.lock"); }
    QString log() const { return folder.path() + QStringLiteral("/state/Orlune-update.log"); }

    QByteArray markerText() const {
        QFile file(marker());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList logLines() const {
        QFile file(log());
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines.append(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
        return lines;
    }

    // Starts the swap while the holder has the lock, then ends the holder.
    int swapAfterTheAppIsKilled() {
        LockHolder holder(lock());
        EXPECT_TRUE(holder.holds());
        swap.start(QStringLiteral(ORLUNE_SWAP_PROGRAM),
                   {QStringLiteral("--lock"), lock(), QStringLiteral("--root"), root(), QStringLiteral("--staged"), staged(),
                    QStringLiteral("--executable"), root() + QStringLiteral("/bin/orlune"), QStringLiteral("--log"), log()});
        EXPECT_TRUE(swap.waitForStarted());
        EXPECT_TRUE(spinUntil([&] { return logLines().size() == 1; }));
        EXPECT_EQ(swap.state(), QProcess::Running) << "it waits for the lock";
        holder.kill();
        EXPECT_TRUE(swap.waitForFinished(30000));
        return swap.exitCode();
    }

    QTemporaryDir folder;
    QProcess swap;
};

TEST_F(OrluneSwap, AStagedInstallThatVanishedLeavesTheOldOneAndStartsIt) {
    QDir(staged()).removeRecursively();
    EXPECT_EQ(swapAfterTheAppIsKilled(), 1);
    EXPECT_EQ(logLines().value(2), QStringLiteral("swap failed: staged app was gone by the time the app quit"));
    EXPECT_TRUE(spinUntil([&] { return markerText().startsWith("1.0 "); }));
}

TEST_F(OrluneSwap, ANewVersionThatNeverComesUpIsReportedAfterThreeAttempts) {
    // A program that cannot be run at all.
    QFile program(staged() + QStringLiteral("/bin/orlune"));
    ASSERT_TRUE(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(swapAfterTheAppIsKilled(), 1);
    EXPECT_EQ(logLines().mid(2), (QStringList{QStringLiteral("relaunch: attempt 1 did not start the app"),
                                              QStringLiteral("relaunch: attempt 2 did not start the app"),
                                              QStringLiteral("relaunch: attempt 3 did not start the app"),
                                              QStringLiteral("relaunch: the app did not come back after the swap")}));
    // Swapped all the same: the new version is in place, the old one gone.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*Orlune*")}, QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("Orlune")});
    EXPECT_TRUE(QFile(root() + QStringLiteral("/orlune-install.json")).open(QIODevice::ReadOnly));
}

}  // namespace
