/*
 * Checks the reading of private files and the making of private folders and files by working on
 * real ones below the home folder. Small helpers set and read permission bits, so each test can
 * prepare a mode and then see what became of it. Reading refuses anything but a regular, closed
 * file of limited size, while making a folder narrows an existing one instead of refusing it. In
 * neither case is a link followed.
 */
#include "platform/files/private_file.h"
#include "platform/files/private_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// lstat looks at a link itself rather than at its target. A path that cannot be read gives 0,
// which equals none of the modes expected here.
unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The mode is set by chmod after writing, because the mode a new file gets depends on the umask of
// the process. Closing first makes sure the content has left the buffer.
bool writeWithMode(const QString& path, const QByteArray& content, mode_t mode) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

TEST(PrivateFile, ReadsOnlyTheUsersOwnClosedFile) {
    const QString home = QDir::homePath();
    const QString file = home + QStringLiteral("/secret.json");
    ASSERT_TRUE(writeWithMode(file, "token", 0600));
    EXPECT_EQ(PrivateFile::read(file), QByteArray("token"));
    ASSERT_TRUE(writeWithMode(file, "token", 0400));
    EXPECT_EQ(PrivateFile::read(file), QByteArray("token")) << "read-only for the owner is fine";

    struct Case {
        const char* what;
        QString path;
        PrivateFileError::Kind kind;
    };
    // Mode 0604 gives read access to others but none to the group, so a check of the group bits
    // alone would let this file pass.
    const QString open = home + QStringLiteral("/open.json");
    ASSERT_TRUE(writeWithMode(open, "token", 0604));
    const QString link = home + QStringLiteral("/link.json");
    ASSERT_TRUE(QFile::link(file, link));
    const QString big = home + QStringLiteral("/big.json");
    // One byte over the limit is the smallest size that must be refused.
    ASSERT_TRUE(writeWithMode(big, QByteArray(PrivateFile::kDefaultLimit + 1, 'x'), 0600));
    const Case cases[] = {
        {"others may read", open, PrivateFileError::Kind::openToOthers},
        {"a link to a good file", link, PrivateFileError::Kind::link},
        {"a folder", home, PrivateFileError::Kind::notRegular},
        {"missing", home + QStringLiteral("/none.json"), PrivateFileError::Kind::missing},
        {"too large", big, PrivateFileError::Kind::tooLarge},
    };
    for (const Case& c : cases) {
        const auto read = PrivateFile::read(c.path);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error().kind(), c.kind) << c.what;
    }
    EXPECT_EQ(PrivateFile::read(open).error().errorDescription(),
              "its mode 0604 lets others in; make it 0600 (chmod 600)");
}

TEST(PrivateFolder, MadeOrNarrowedToTheOwnerAlone) {
    const QString fresh = QDir::homePath() + QStringLiteral("/run/user/Tamsel");
    ASSERT_TRUE(PrivateFolder::make(fresh));
    EXPECT_EQ(modeOf(fresh), 0700u);

    const QString existing = QDir::homePath() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(existing));
    // With 0755 the group and others may read and enter; only the owner's 0700 may remain.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0755), 0);
    ASSERT_TRUE(PrivateFolder::make(existing));
    EXPECT_EQ(modeOf(existing), 0700u) << "group and other bits are taken away";

    const QString link = QDir::homePath() + QStringLiteral("/linked");
    // The link points to a folder that was just accepted, so the refusal can only be due to the
    // link.
    ASSERT_TRUE(QFile::link(existing, link));
    const auto refused = PrivateFolder::make(link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), FileError::Kind::linkRefused);

    const QString file = fresh + QStringLiteral("/a.m4a");
    ASSERT_TRUE(PrivateFolder::createFile(file));
    EXPECT_EQ(modeOf(file), 0600u);
    const auto again = PrivateFolder::createFile(file);
    ASSERT_FALSE(again) << "never over an existing file";
    EXPECT_EQ(again.error().kind(), FileError::Kind::targetExists);
    // The link's target exists, so creating through it would reach a file that is already there.
    ASSERT_TRUE(QFile::link(file, fresh + QStringLiteral("/b.m4a")));
    EXPECT_FALSE(PrivateFolder::createFile(fresh + QStringLiteral("/b.m4a"))) << "nor through a link";
}

}  // namespace
