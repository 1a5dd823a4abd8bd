// The package manager's version record, in cask folders made by the test.

#include "support/log_record.h"
#include "updates/homebrew_record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kCategory = QStringLiteral("com.renholt.tamsel.homebrew");

// Lays out two cask folders and one install below a temporary folder. A cask folder holds one
// folder for each version, and the link inside it ties that version to the install, so the tests
// read the recorded version from the folder's name.
class HomebrewRecordTest : public ::testing::Test {
protected:
    QString first() const { return folder.filePath(QStringLiteral("homebrew/Caskroom/tamsel")); }
    QString second() const { return folder.filePath(QStringLiteral("local/Caskroom/tamsel")); }
    QString root() const { return folder.filePath(QStringLiteral("opt/Orlune")); }

    // A version folder holding a link named `name` to `target`.
    void record(const QString& caskRoot, const QString& version, const QString& target,
                const QString& name = QStringLiteral("Orlune.app")) {
        // Creates the cask folder as well when it is not there yet. The link itself must be new,
        // since QFile::link doesn't replace an existing file.
        QDir().mkpath(caskRoot + u'/' + version);
        ASSERT_TRUE(QFile::link(target, caskRoot + u'/' + version + u'/' + name));
    }
    // Hidden folders are included so that a leftover with a leading dot would show, and sorting by
    // name gives the comparisons a fixed order.
    QStringList versions(const QString& caskRoot) const {
        return QDir(caskRoot).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    LogRecord log;
    // The body runs after folder has been built, which root() needs for its path.
    HomebrewRecordTest() { QDir().mkpath(root()); }
};

// The second cask folder is never created here, so this also shows that a missing one in the list
// does no harm.
TEST_F(HomebrewRecordTest, RenamesTheRecordAfterTheRunningVersion) {
    record(first(), QStringLiteral("1.2.0"), root());
    HomebrewRecord::syncVersion(QStringLiteral("1.3.0"), root(), {first(), second()});
    EXPECT_EQ(versions(first()), QStringList{QStringLiteral("1.3.0")});
    EXPECT_EQ(log.of(kCategory), QStringList{QStringLiteral("Homebrew record moved from 1.2.0 to 1.3.0")});
}

// Renaming 1.2.0 to 1.3.0 would run into the folder already there, so both stay and the log says
// why.
TEST_F(HomebrewRecordTest, LeavesAnExistingEntryOrAMatchingNameAlone) {
    record(first(), QStringLiteral("1.2.0"), root());
    QDir().mkpath(first() + QStringLiteral("/1.3.0"));
    HomebrewRecord::syncVersion(QStringLiteral("1.3.0"), root(), {first()});
    EXPECT_EQ(versions(first()), (QStringList{QStringLiteral("1.2.0"), QStringLiteral("1.3.0")}));
    EXPECT_EQ(log.of(kCategory), QStringList{QStringLiteral("Homebrew already has a 1.3.0 entry")});

    // Now the record already carries the version asked for. The log still holds the one line from
    // the call before, so a size of 1 means that this call added none.
    HomebrewRecord::syncVersion(QStringLiteral("1.2.0"), root(), {first()});
    EXPECT_EQ(versions(first()), (QStringList{QStringLiteral("1.2.0"), QStringLiteral("1.3.0")}));
    EXPECT_EQ(log.of(kCategory).size(), 1) << "a record already named so is left without a word";
}

// The first call is given folders that don't exist, the second leaves the list to its default.
// Neither may log anything.
TEST_F(HomebrewRecordTest, NothingHappensWithoutTheCaskFolders) {
    HomebrewRecord::syncVersion(QStringLiteral("1.3.0"), root(), {first(), second()});
    HomebrewRecord::syncVersion(QStringLiteral("1.3.0"), root());
    EXPECT_TRUE(log.of(kCategory).isEmpty());
}

TEST_F(HomebrewRecordTest, FindsTheRecordPointingAtTheInstall) {
    const QString other = folder.filePath(QStringLiteral("other"));
    const QString chain = folder.filePath(QStringLiteral("chain"));
    // A record that points at chain reaches the install only in a second step, and that must not
    // count as a match.
    QFile::link(root(), chain);
    struct Case {
        const char* what;
        QString version;
        QString target;
        QString name;
        bool found;
    };
    const QList<Case> cases{
        {"a link named Tamsel.app", QStringLiteral("1.0.0"), root(), QStringLiteral("Tamsel.app"), true},
        {"a hidden folder", QStringLiteral(".1.0.0"), root(), QStringLiteral("Orlune.app"), false},
        {"a link to a link to the install", QStringLiteral("1.0.0"), chain, QStringLiteral("Orlune.app"), false},
        {"a link elsewhere", QStringLiteral("1.0.0"), other, QStringLiteral("Orlune.app"), false},
        {"another name", QStringLiteral("1.0.0"), root(), QStringLiteral("Other.app"), false},
        {"a path with a . component", QStringLiteral("1.0.0"), folder.filePath(QStringLiteral("opt/./Orlune")),
         QStringLiteral("Orlune.app"), true},
        {"a path ending in a separator", QStringLiteral("1.0.0"), root() + u'/', QStringLiteral("Orlune.app"), true},
        // From homebrew/Caskroom/tamsel/1.0.0: four folders up is the test's folder.
        {"a relative link, from its own folder", QStringLiteral("1.0.0"), QStringLiteral("../../../../opt/Orlune"),
         QStringLiteral("Orlune.app"), true},
    };
    for (const Case& row : cases) {
        // Clears the row before, whose record could otherwise be found in place of this one. Links
        // are removed and not followed, so the install they point at survives.
        QDir(first()).removeRecursively();
        record(first(), row.version, row.target, row.name);
        const auto found = HomebrewRecord::versionDirectory(first(), root());
        EXPECT_EQ(found.has_value(), row.found) << row.what;
        if (found) {
            // The result is the version's folder, not the link inside it, because the folder is
            // what gets renamed.
            EXPECT_EQ(*found, first() + u'/' + row.version) << row.what;
        }
    }
}

// Both folders hold a matching record, under different link names. Only the first in the list is
// renamed, so the order of the folders decides and the second keeps 1.2.0.
TEST_F(HomebrewRecordTest, TheFirstCaskFolderWins) {
    record(first(), QStringLiteral("1.1.0"), root(), QStringLiteral("Tamsel.app"));
    record(second(), QStringLiteral("1.2.0"), root());
    HomebrewRecord::syncVersion(QStringLiteral("1.3.0"), root(), {first(), second()});
    EXPECT_EQ(versions(first()), QStringList{QStringLiteral("1.3.0")});
    EXPECT_EQ(versions(second()), QStringList{QStringLiteral("1.2.0")});
    EXPECT_EQ(log.of(kCategory), QStringList{QStringLiteral("Homebrew record moved from 1.1.0 to 1.3.0")});
}

}  // namespace
