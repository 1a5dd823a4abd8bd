// Which hidden names the start-up sweep takes for leftovers of interrupted
// saves, and that it removes the old ones of each writer.
#include "library/leftover_sweep.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct LeftoverName {
    const char* file;
    bool leftover;
};

const LeftoverName kNames[] = {
    {".screenshot-Ab12Cd.png", true},
    {".export-x1Y2z3.jpeg.part", true},
    {".Orlune-QwErT9.heic.part", true},
    {".orlune-cleanup-0f8e2b1c-3d4a-4b5c-9d6e-7f8091a2b3c4.mov", true},
    {".moving-aB3dE9", true},
    // Recording parts are recovered, not swept.
    {".orlune-screen-0f8e2b1c-3d4a-4b5c-9d6e-7f8091a2b3c4.part", false},
    {".orlune-cleanup-notauuid.mov", false},
    {".moving-toolong7", false},
    {"moving-aB3dE9", false},
    {"Orlune-1700000000.mov", false},
};

TEST(LeftoverNames, AreKnownByTheirWritersTemporaryNames) {
    for (const LeftoverName& name : kNames)
        EXPECT_EQ(LeftoverSweep::isLeftoverName(QString::fromLatin1(name.file)), name.leftover) << name.file;
}

TEST(LeftoverNames, OldOnesOfEveryWriterAreSwept) {
    QTemporaryDir folder;
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-2 * LeftoverSweep::kMinimumAge.count());
    QStringList expected;
    for (const LeftoverName& name : kNames) {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leftover");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        if (name.leftover) expected << path;
    }
    QStringList removed = LeftoverSweep::sweep({folder.path()});
    removed.sort();
    expected.sort();
    EXPECT_EQ(removed, expected);
}

}  // namespace
