// Which hidden names the start-up sweep takes for leftovers of interrupted
// saves, and that it removes the old ones of each writer.
#include "library/leftover_sweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LeftoverName {
    const char* file;
    bool leftover;
};

// Both tests below use this table. A name has to match its writer's whole pattern: the dot, the
// prefix and a random part of the right shape. ".moving-aB3dE9" has six random characters, whereas
// ".moving-toolong7" has eight, and a cleanup file needs a UUID.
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
    // Twice the minimum age puts the files clearly past the limit, however long the test takes.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-2 * LeftoverSweep::kMinimumAge.count());
    QStringList expected;
    for (const LeftoverName& name : kNames) {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leftover");
        file.close();
        // The file is closed and opened again because setFileTime() needs an open file, and a
        // buffered write reaching the disk after the call would set the time anew.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        // Files that are no leftovers get the same old time, so only their names can spare them.
        if (name.leftover) expected << path;
    }
    QStringList removed = LeftoverSweep::sweep({folder.path()});
    // The order in which the sweep reports its removals is not part of the check, so both lists
    // are sorted.
    removed.sort();
    expected.sort();
    EXPECT_EQ(removed, expected);
}

// One file in a captures folder, the folder itself real or a link to one
// elsewhere: whether the sweep removes it.
struct CapturesSweepCase {
    const char* label;
    const char* name;
    bool folderIsLink;
    bool old;
    bool removed;
};

// GoogleTest prints a parameter through this operator, so a failure shows the label and not the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CapturesSweepCase& sweep) { return out << sweep.label; }

class CapturesLeftoverSweep : public ::testing::TestWithParam<CapturesSweepCase> {};

TEST_P(CapturesLeftoverSweep, RemovesOnlyOldLeftoversOfItsOwnInTheRealFolder) {
    const CapturesSweepCase& sweep = GetParam();
    QTemporaryDir scratch;
    const QString real = scratch.filePath(QStringLiteral("elsewhere"));
    // With a linked folder, the sweep gets the link's path while the file lies in the folder
    // behind it.
    const QString captures = sweep.folderIsLink ? scratch.filePath(QStringLiteral("Captures")) : real;
    ASSERT_TRUE(QDir().mkpath(real));
    if (sweep.folderIsLink) {
        ASSERT_TRUE(QFile::link(real, captures));
    }
    const QString path = real + u'/' + QLatin1String(sweep.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("leftover");
    // The bytes have to be on disk before the time is set; flushed at close(), they would make an
    // old file look new.
    ASSERT_TRUE(file.flush());
    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(sweep.old ? -2 * LeftoverSweep::kMinimumAge.count() : 0);
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    const QStringList removed = LeftoverSweep::sweep({captures});

    EXPECT_EQ(removed, sweep.removed ? QStringList{captures + u'/' + QLatin1String(sweep.name)} : QStringList());
    // The file is looked up by its real path, so a deletion made through the link would show even
    // if the sweep did not report it.
    EXPECT_EQ(QFileInfo::exists(path), !sweep.removed);
}

// The label also becomes the test's name, so it has to be unique and made of letters and digits.
// The first four cases use old files, leaving the folder or the name to decide; the last differs
// from the fourth only in age.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapturesLeftoverSweep,
    ::testing::Values(CapturesSweepCase{"aForeignHiddenFileBehindALinkedFolder", ".x.part", true, true, false},
                      CapturesSweepCase{"ourNameBehindALinkedFolder", ".Orlune-QwErT9.heic.part", true, true, false},
                      CapturesSweepCase{"aForeignHiddenFileInTheRealFolder", ".x.part", false, true, false},
                      CapturesSweepCase{"ourOldLeftover", ".Orlune-QwErT9.heic.part", false, true, true},
                      CapturesSweepCase{"ourLeftoverStillBeingWritten", ".Orlune-QwErT9.heic.part", false, false, false}),
    [](const ::testing::TestParamInfo<CapturesSweepCase>& info) { return std::string(info.param.label); });

TEST(CapturesLeftoverLinks, ALinkNamedLikeALeftoverLeavesItsTargetAlone) {
    QTemporaryDir scratch;
    const QString precious = scratch.filePath(QStringLiteral("precious.jpg"));
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("someone's photo");
    file.close();
    ASSERT_TRUE(QFile::link(precious, scratch.filePath(QStringLiteral(".moving-aB3dE9"))));
    // The second argument puts the sweep's present a day ahead, so the link made a moment ago is
    // not judged as brand new. Setting its time with setFileTime() would have changed the target
    // instead.
    EXPECT_EQ(LeftoverSweep::sweep({scratch.path()}, QDateTime::currentDateTimeUtc().addDays(1)), QStringList());
    // isSymLink() looks at the link itself, while exists() would follow it to the target.
    EXPECT_TRUE(QFileInfo(scratch.filePath(QStringLiteral(".moving-aB3dE9"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));
}

}  // namespace
