/*
 * Runs the trash on real files and compares the folder on disk with the list of entries. A file's
 * deletion time and original name are carried in its stored name, as seconds, two underscores and
 * the name, and refreshing reads them back from there. The fixture supplies the clock, so stored
 * names and remaining days can be checked exactly. Entries built by hand stand for cases that
 * trashing a file would not produce, such as a name that leads out of the folder.
 */
#include "capture_files.h"

#include "library/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Goes through milliseconds, so the half second in 1650000000.5 is kept. UTC keeps the results
// independent of the machine's time zone.
QDateTime at(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC); }

class TrashTest : public ::testing::Test {
protected:
    QString output = CaptureFiles::outputFolder();
    QDateTime now = at(1700000000.4);
    // The clock reads now at each call, so a test moves time by assigning to it. now is declared
    // first because members are built in that order.
    Trash trash{[this] { return now; }};

    QString stored(const QString& name) const { return QDir(Trash::directory()).filePath(name); }
};

TEST_F(TrashTest, StoredNameCarriesTimeAndName) {
    const QString path = CaptureFiles::make(output + QStringLiteral("/Orlune-17.mov"), 42);
    ASSERT_TRUE(trash.trash(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(trash.entries().size(), 1);
    const TrashEntry& entry = trash.entries().front();
    // The clock stands at 1700000000.4, but the stored name holds whole seconds, so deletedAt
    // comes back without the fraction.
    EXPECT_EQ(entry.id, QStringLiteral("1700000000__Orlune-17.mov"));
    EXPECT_EQ(entry.url, stored(entry.id));
    EXPECT_EQ(entry.originalName, QStringLiteral("Orlune-17.mov"));
    EXPECT_EQ(entry.deletedAt, at(1700000000));
    EXPECT_TRUE(entry.isVideo);
    EXPECT_EQ(entry.bytes, 42);
    EXPECT_EQ(trash.totalBytes(), 42);
}

TEST_F(TrashTest, SameNameInTheSameSecondIsKeptBesideTheFirst) {
    const QString screenshots = QDir::homePath() + QStringLiteral("/Shots");
    ASSERT_TRUE(trash.trash(CaptureFiles::make(output + QStringLiteral("/Orlune-17.png"), 1)));
    ASSERT_TRUE(trash.trash(CaptureFiles::make(screenshots + QStringLiteral("/Orlune-17.png"), 2)));
    ASSERT_EQ(trash.entries().size(), 2);
    QStringList ids{trash.entries()[0].id, trash.entries()[1].id};
    // Both entries have the same time, so their order is not relied on. Sorted, "-2" comes first
    // because a hyphen precedes an underscore.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1700000000-2__Orlune-17.png"), QStringLiteral("1700000000__Orlune-17.png")}));
    for (const TrashEntry& entry : trash.entries()) {
        EXPECT_EQ(entry.originalName, QStringLiteral("Orlune-17.png"));
        // The "-2" only keeps the stored names apart; it must not leak into the time or the
        // original name.
        EXPECT_EQ(entry.deletedAt, at(1700000000));
    }
}

TEST_F(TrashTest, ReadingTheFolder) {
    // The first three are entries. The name is split at the first double underscore, so
    // Orlune__b.png keeps its own. The rest are skipped: no double underscore, nothing before it,
    // or something there that is not a number.
    for (const char* name : {"1600000000__Orlune-a.png", "1700000000__Orlune__b.png", "1650000000.5__Orlune-c.mp4",
                             ".DS_Store", "Orlune-d.png", "abc__Orlune-e.png", "__Orlune-f.png", "1e5x__Orlune-g.png"})
        CaptureFiles::make(stored(QString::fromLatin1(name)));
    trash.refresh();
    QStringList originals;
    for (const TrashEntry& entry : trash.entries()) originals.append(entry.originalName);
    // Newest first: 1700000000, 1650000000.5, 1600000000.
    EXPECT_EQ(originals, (QStringList{QStringLiteral("Orlune__b.png"), QStringLiteral("Orlune-c.mp4"),
                                      QStringLiteral("Orlune-a.png")}));
    EXPECT_EQ(trash.entries()[1].deletedAt, at(1650000000.5));
    EXPECT_TRUE(trash.entries()[1].isVideo);
}

TEST_F(TrashTest, DaysRemaining) {
    const double day = 86400;
    const struct {
        double ageDays;
        int remaining;
    } table[] = {{0, 30}, {0.5, 30}, {1, 29}, {29.5, 1}, {29 + 23.0 / 24, 1}, {30, 0}, {45, 0}, {-1.5, 30}};
    for (const auto& row : table) {
        const TrashEntry entry{{}, {}, {}, at(1700000000 - row.ageDays * day), false, 0};
        EXPECT_EQ(entry.daysRemaining(at(1700000000)), row.remaining) << row.ageDays;
    }
    // Moves the fixture's clock half a day on, as this call takes the time from the trash itself.
    now = at(1700000000 + 0.5 * day);
    EXPECT_EQ(trash.daysRemaining(TrashEntry{{}, {}, {}, at(1700000000), false, 0}), 30);
}

TEST_F(TrashTest, PutBackNumbersTakenNames) {
    const QString screenshots = QDir::homePath() + QStringLiteral("/Shots");
    ASSERT_TRUE(trash.trash(CaptureFiles::make(screenshots + QStringLiteral("/Orlune-17.png"))));
    CaptureFiles::make(output + QStringLiteral("/Orlune-17.png"));
    // With the plain name and 2 both taken, 3 is the first free one.
    CaptureFiles::make(output + QStringLiteral("/Orlune-17 2.png"));
    ASSERT_TRUE(trash.putBack(trash.entries().front()));
    EXPECT_TRUE(QFileInfo::exists(output + QStringLiteral("/Orlune-17 3.png"))) << "a custom folder's file comes back to the output folder";
    EXPECT_TRUE(trash.entries().isEmpty());
}

TEST_F(TrashTest, PutBackGivesUpAfterTheLastCandidate) {
    ASSERT_TRUE(trash.trash(CaptureFiles::make(output + QStringLiteral("/Orlune-9.png"))));
    CaptureFiles::make(output + QStringLiteral("/Orlune-9.png"));
    // Together with the plain name this takes every candidate, so putting back fails and the entry
    // stays in the trash.
    for (int n = 2; n <= 98; ++n) CaptureFiles::make(output + QStringLiteral("/Orlune-9 %1.png").arg(n));
    EXPECT_FALSE(trash.putBack(trash.entries().front()));
    EXPECT_EQ(trash.entries().size(), 1);
}

TEST_F(TrashTest, UnsafeNamesAreRefused) {
    // Joined to the output folder, ".." would name its parent.
    const TrashEntry escaping{QStringLiteral("1__x"), stored(QStringLiteral("1__x")), QStringLiteral(".."), at(1), false, 0};
    CaptureFiles::make(escaping.url);
    EXPECT_FALSE(trash.putBack(escaping));
    EXPECT_TRUE(QFileInfo::exists(escaping.url));

    const QString outside = CaptureFiles::make(QDir::homePath() + QStringLiteral("/keep.png"));
    const TrashEntry climbing{QStringLiteral("../../keep.png"), outside, QStringLiteral("keep.png"), at(1), false, 0};
    // Nothing is returned, so the surviving file is the evidence that an id climbing out of the
    // folder was refused.
    trash.destroy(climbing);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(TrashTest, DestroyAndEmptyRemoveEntriesOnly) {
    const QString outside = CaptureFiles::make(QDir::homePath() + QStringLiteral("/elsewhere/Orlune-1.png"));
    // Links to the folder that holds the outside file, not to the file itself.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), stored(QStringLiteral("1600000000__linked"))));
    const QString inner = CaptureFiles::make(stored(QStringLiteral("1600000001__folder")) + QStringLiteral("/Orlune-2.png"));
    CaptureFiles::make(stored(QStringLiteral("1600000002__Orlune-3.png")));
    CaptureFiles::make(stored(QStringLiteral("1600000003__Orlune-4.png")));
    trash.refresh();
    ASSERT_EQ(trash.entries().size(), 4);

    // The front entry is the newest, 1600000003.
    trash.destroy(trash.entries().front());
    EXPECT_FALSE(QFileInfo::exists(stored(QStringLiteral("1600000003__Orlune-4.png"))));
    EXPECT_EQ(trash.entries().size(), 3);

    trash.empty();
    EXPECT_TRUE(QFileInfo::exists(outside)) << "a linked folder is not followed";
    EXPECT_TRUE(QFileInfo::exists(inner)) << "a folder is not recursed into";
    EXPECT_FALSE(QFileInfo::exists(stored(QStringLiteral("1600000002__Orlune-3.png"))));
    // isSymLink() looks at the link itself, where exists() would follow it to the folder, which is
    // still there.
    EXPECT_FALSE(QFileInfo(stored(QStringLiteral("1600000000__linked"))).isSymLink());
    // The folder that was left in place is still listed.
    ASSERT_EQ(trash.entries().size(), 1);
    EXPECT_EQ(trash.entries().front().originalName, QStringLiteral("folder"));
}

}  // namespace
