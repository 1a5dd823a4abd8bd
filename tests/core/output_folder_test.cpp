/*
 * Checks where captures are stored and how they are named so that none overwrites another. A name
 * is built from the whole second and an attempt number, and the functions that look for a name,
 * create a file or publish a finished one move to the next number when a name is taken. The two
 * folder tests work in the real home and data folders of the process and delete or block
 * Pictures/Tamsel there, so they need a disposable home and XDG_DATA_HOME set. The other file
 * tests use temporary folders, apart from the one for the default folder.
 */
#include "core/capture_file_naming.h"
#include "platform/files/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

QString home() { return QDir::homePath(); }

QDateTime at(qint64 milliseconds) { return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC); }

// Opening for writing creates the file, or empties an existing one, and the destructor closes it.
// The parent folder has to exist already.
bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

TEST(OutputFolderTest, CreatesTamselInPicturesAndRecreatesIt) {
    const QString expected = home() + QStringLiteral("/Pictures/Tamsel");
    EXPECT_EQ(CaptureFileNaming::outputDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // Removing the folder between two calls shows that outputDirectory() creates it again each
    // time it is needed, not just on first use.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    EXPECT_EQ(CaptureFileNaming::outputDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir()) << "a folder deleted while running comes back";
}

TEST(OutputFolderTest, PlainFileInTheWayFallsBackToTheDataFolder) {
    // This succeeds only if Pictures exists and holds no Tamsel folder, so the folder left by the
    // test above must not be in the same home.
    ASSERT_TRUE(touch(home() + QStringLiteral("/Pictures/Tamsel")));
    const QString folder = CaptureFileNaming::outputDirectory();
    EXPECT_EQ(folder, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Tamsel/Captures"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Milliseconds are cut off, not rounded: 1700000000990 still gives 1700000000. Attempt 1 adds no
// number, and later attempts put theirs after a space before the extension.
TEST(CaptureNamingTest, NamesCarryTheWholeSecond) {
    const struct {
        qint64 milliseconds;
        const char* extension;
        int attempt;
        const char* name;
    } table[] = {
        {1700000000000, "heic", 1, "Orlune-1700000000.heic"},
        {1700000000990, "mov", 1, "Orlune-1700000000.mov"},
        {1700000001000, "png", 1, "Orlune-1700000001.png"},
        {1700000000000, "jpg", 2, "Orlune-1700000000 2.jpg"},
        {1700000000000, "mp4", 17, "Orlune-1700000000 17.mp4"},
    };
    for (const auto& row : table)
        EXPECT_EQ(CaptureFileNaming::captureFileName(at(row.milliseconds), QString::fromLatin1(row.extension), row.attempt),
                  QString::fromLatin1(row.name));
}

TEST(CaptureNamingTest, SameSecondNeverReusesAName) {
    QTemporaryDir folder;
    const QDateTime second = at(1700000000100);
    const QString first = CaptureFileNaming::newCaptureURL(QStringLiteral("png"), folder.path(), second);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Orlune-1700000000.png"));
    ASSERT_TRUE(touch(first));
    // 100 ms and 900 ms fall in the same second, so the file just created forces the number 2. The
    // mov request below gets the plain name, because only a file with the same extension takes it.
    const QString next = CaptureFileNaming::newCaptureURL(QStringLiteral("png"), folder.path(), at(1700000000900));
    EXPECT_EQ(QFileInfo(next).fileName(), QStringLiteral("Orlune-1700000000 2.png"));
    EXPECT_EQ(QFileInfo(CaptureFileNaming::newCaptureURL(QStringLiteral("mov"), folder.path(), second)).fileName(),
              QStringLiteral("Orlune-1700000000.mov"));
}

TEST(CaptureNamingTest, DefaultFolderIsTheOutputFolder) {
    EXPECT_EQ(QFileInfo(CaptureFileNaming::newCaptureURL(QStringLiteral("heic"))).absolutePath(), CaptureFileNaming::outputDirectory());
}

TEST(CaptureNamingTest, ConcurrentWritersInOneSecondGetDistinctFiles) {
    QTemporaryDir folder;
    const QDateTime second = at(1700000000000);
    // The list starts as sixteen zeros and is then numbered 0 to 15, one entry for each writer.
    QList<int> writers(16);
    std::iota(writers.begin(), writers.end(), 0);
    // The call blocks until the last writer is done, so capturing the local folder and time by
    // reference is valid.
    const QList<QString> paths = QtConcurrent::blockingMapped(writers, [&](int writer) {
        auto file = CaptureFileNaming::createCaptureFile(QStringLiteral("jpg"), folder.path(), second);
        if (!file) return QString();
        (*file)->write(QByteArray::number(writer));
        return (*file)->fileName();
    });
    const QSet<QString> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), 16);
    // The size alone is not enough: one failed writer would leave 15 names plus one empty string,
    // which also makes 16.
    EXPECT_FALSE(distinct.contains(QString()));
}

TEST(CaptureNamingTest, PublishingNeverReplacesAnEarlierCapture) {
    QTemporaryDir folder;
    const QDateTime second = at(1700000000000);
    const QString earlier = folder.filePath(QStringLiteral("Orlune-1700000000.heic"));
    QFile existing(earlier);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier");
    // Closing flushes the buffered bytes, so the content is on disk before anything is published
    // beside it.
    existing.close();

    const QString temporary = folder.filePath(QStringLiteral(".writing.heic"));
    QFile later(temporary);
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    later.write("later");
    later.close();

    const auto published = CaptureFileNaming::publishCaptureFile(temporary, QStringLiteral("heic"), folder.path(), second);
    ASSERT_TRUE(published.has_value()) << published.error().errorDescription().toStdString();
    EXPECT_EQ(QFileInfo(*published).fileName(), QStringLiteral("Orlune-1700000000 2.heic"));
    // Publishing moves the temporary file, so no second copy stays behind under the old name.
    EXPECT_FALSE(QFileInfo::exists(temporary));
    QFile check(earlier);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("earlier"));
}

TEST(FileOpsTest, RenameRefusesToReplace) {
    QTemporaryDir folder;
    const QString from = folder.filePath(QStringLiteral("a"));
    const QString to = folder.filePath(QStringLiteral("b"));
    ASSERT_TRUE(touch(from));
    ASSERT_TRUE(touch(to));
    const auto refused = FileOps::renameNoReplace(from, to);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), FileError::Kind::targetExists);
    // A refused rename leaves the source where it was, so the caller can try again with another
    // name, as done here once the target is gone.
    EXPECT_TRUE(QFileInfo::exists(from));
    ASSERT_TRUE(QFile::remove(to));
    EXPECT_TRUE(FileOps::renameNoReplace(from, to).has_value());
    EXPECT_FALSE(QFileInfo::exists(from));
}

TEST(FileOpsTest, NumberedNames) {
    EXPECT_EQ(FileOps::numberedName(QStringLiteral("Orlune-17.png"), 3), QStringLiteral("Orlune-17 3.png"));
    EXPECT_EQ(FileOps::numberedName(QStringLiteral("notes"), 2), QStringLiteral("notes 2"));
    EXPECT_EQ(FileOps::numberedName(QStringLiteral(".hidden"), 2), QStringLiteral(".hidden 2"));
    EXPECT_EQ(FileOps::numberedName(QStringLiteral("a.tar.gz"), 1), QStringLiteral("a.tar.gz"));
}

}  // namespace
