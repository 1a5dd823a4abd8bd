/*
 * Checks two things other processes can notice: a lock file that has one holder at a time, and a
 * program launched into its own session. The lock lasts as long as the object returned by
 * tryAcquire, so the test uses a scope to release it. The launched shell reports its session
 * through a file, which the test waits for and compares with its own.
 */
#include "platform/files/exclusive_lock.h"
#include "platform/system/process_runner.h"
#include "support/spin_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(ExclusiveLock, OneHolderAtATimeAndALinkIsRefused) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("app.lock"));
    {
        auto first = ExclusiveLock::tryAcquire(path);
        ASSERT_TRUE(first);
        EXPECT_FALSE(ExclusiveLock::tryAcquire(path)) << "taken already";
    }
    EXPECT_TRUE(ExclusiveLock::tryAcquire(path)) << "freed with its holder";
    // The file remains after its holder is gone, so its permissions can still be read: group and
    // others may neither read nor write it.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    const QString link = folder.filePath(QStringLiteral("link.lock"));
    ASSERT_TRUE(QFile::link(path, link));
    // The link leads to a lock that is free at this point, so the refusal comes from the link and
    // not from another holder.
    const auto refused = ExclusiveLock::tryAcquire(link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), FileError::Kind::linkRefused);
}

TEST(ProcessLaunch, AProgramRunsInASessionOfItsOwn) {
    QTemporaryDir folder;
    const QString said = folder.filePath(QStringLiteral("said"));
    // The sixth field of /proc/<pid>/stat is the session.
    const auto pid = SystemProcessRunner().launch(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("echo $$ $(cut -d' ' -f6 /proc/$$/stat) > '%1.tmp' && mv '%1.tmp' '%1'").arg(said)});
    ASSERT_TRUE(pid);
    // The shell writes to a .tmp name and then renames it, so once this file exists its line is
    // complete.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(said); }));
    QFile file(said);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The two words are the shell's process id and its session; only the second is compared.
    const QList<QByteArray> words = file.readAll().trimmed().split(' ');
    ASSERT_EQ(words.size(), 2);
    EXPECT_NE(words.at(1).toLongLong(), qint64(::getsid(0))) << "still in the test's session";

    // A program that cannot be started is reported to the caller as an error of the launch itself.
    EXPECT_EQ(SystemProcessRunner().launch(QStringLiteral("/no/such/program"), {}),
              std::unexpected(ProcessError::notStarted));
}

}  // namespace
