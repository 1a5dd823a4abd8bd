// The offer to install a copy running from elsewhere into the applications
// folder: real copies in the test's own home, the real XDG Trash and
// orlune-swap, a stand-in install whose program writes its arguments to a
// marker, the lock held by a child process and a scripted prompter.

#include "desktop_exec.h"
#include "install_tree.h"
#include "scripted_prompter.h"
#include "platform/system/process_runner.h"
#include "platform/files/tree_copy.h"
#include "support/refusing_folder.h"
#include "support/spin_until.h"
#include "support/updates/lock_holder.h"
#include "updates/finish_move.h"
#include "updates/install_to_applications.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Sets up what an offer touches: application folders, a removable drive, a lock, a log and a
// desktop entry. The holder has the lock from the start and plays the running program, so a
// relaunch stays pending until a test kills it.
class InstallOffer : public ::testing::Test {
protected:
    // The order matters: freeing the lock lets a waiting swap go on, its last log line shows that
    // it is done, and only then is the program it started stopped. The members go after this body,
    // so the scratch folder outlasts them all.
    ~InstallOffer() override {
        // A swap still waiting goes on once the lock is free; it is let finish.
        holder.kill();
        // The prefix fits both endings, "is running" and "did not start". Without a log there is
        // no swap to wait for.
        if (QFileInfo::exists(logPath()))
            spinUntil([&] { return logLines().value(logLines().size() - 1).startsWith(QStringLiteral("install: the installed copy")); },
                      15s);
        InstallTree::stopProgram(marker());
    }

    QString home() const { return QDir::homePath(); }
    QString localOpt() const { return home() + QStringLiteral("/.local/opt"); }
    QString systemOpt() const { return scratch.path() + QStringLiteral("/opt"); }
    QString media() const { return scratch.path() + QStringLiteral("/media/"); }
    QString marker() const { return scratch.path() + QStringLiteral("/marker"); }
    QString lockPath() const { return scratch.path() + QStringLiteral("/install.lock"); }
    QString logPath() const { return home() + QStringLiteral("/.local/state/Tamsel/Orlune-install.log"); }
    QString entryPath() const { return home() + QStringLiteral("/.local/share/applications/orlune.desktop"); }
    QString installed() const { return localOpt() + QStringLiteral("/Orlune"); }

    // The relaunch's log, line by line without the times.
    QStringList logLines() const {
        QFile file(logPath());
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly)) return lines;
        // Cuts up to and including the first space. A line without one is kept whole, because
        // indexOf gives -1 and the cut then starts at 0.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines << QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
        return lines;
    }
    // For an empty log the index is -1, for which value() gives an empty string, so the answer is
    // false and nothing is read out of range.
    bool logEndsWith(const QString& line) const { return logLines().value(logLines().size() - 1) == line; }

    // Whether the XDG Trash holds `path`, with the record of where it was.
    static bool trashed(const QString& path) {
        // Needs XDG_DATA_HOME to be set; with it unset this would look in /Trash.
        const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
        QDirIterator records(trash + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")}, QDir::Files);
        while (records.hasNext()) {
            const QString record = records.next();
            QFile info(record);
            QString was;
            if (info.open(QIODevice::ReadOnly))
                for (const QByteArray& line : info.readAll().split('\n'))
                    if (line.startsWith("Path=")) was = QUrl::fromPercentEncoding(line.mid(5));
            // The record and the trashed item share a name, so Orlune.2.trashinfo belongs to
            // files/Orlune.2, and completeBaseName drops just the last suffix. A record whose item
            // is gone doesn't count, and the search goes on, as several records may name the same
            // path.
            if (was == path && TreeCopy::exists(trash + QStringLiteral("/files/") + QFileInfo(record).completeBaseName()))
                return true;
        }
        return false;
    }

    // Each call puts a new prompter in place, so a test that builds two contexts sees only the
    // later one's offers. The trash and the process runner are real, while quitting is merely
    // counted, since the test has to go on after it.
    InstallContext context(const QString& root, bool answer) {
        prompter = std::make_shared<ScriptedPrompter>(answer);
        InstallContext made;
        made.root = root;
        made.applicationFolders = {localOpt(), systemOpt()};
        made.removablePrefixes = {media()};
        made.desktopEntries = QFileInfo(entryPath()).path();
        made.lockPath = lockPath();
        made.holdLock = [](const QString&) -> std::expected<void, FileError> { return {}; };  // the holder has it
        made.swapProgram = QStringLiteral(ORLUNE_SWAP_PROGRAM);
        made.logPath = logPath();
        made.moveToTrash = [](const QString& path) { return QFile::moveToTrash(path); };
        made.prompter = prompter;
        made.processes = std::make_shared<SystemProcessRunner>();
        made.quit = [this] { ++quits; };
        return made;
    }

    QTemporaryDir scratch;
    // Declared after scratch, whose path lockPath() needs.
    LockHolder holder{lockPath()};
    std::shared_ptr<ScriptedPrompter> prompter;
    int quits = 0;
};

// Only a direct child of an applications folder counts as installed: .local/opt/Orlune is left
// alone, while .local/opt/tools/Orlune is still offered.
TEST_F(InstallOffer, IsDueOnlyForAnInstallOutsideTheApplicationsFolders) {
    struct Case {
        QString root;
        bool offered;
    };
    const QList<Case> cases{
        {localOpt() + QStringLiteral("/Orlune"), false},
        {systemOpt() + QStringLiteral("/Orlune"), false},
        {localOpt() + QStringLiteral("/tools/Orlune"), true},
        {home() + QStringLiteral("/Downloads/x/Orlune"), true},
        {media() + QStringLiteral("usb/Orlune"), true},
    };
    for (const Case& row : cases) {
        // The rows that expect no offer get a full install too, so it is their place that decides
        // and not a missing manifest.
        InstallTree::write(row.root, marker());
        const InstallToApplications install(context(row.root, false));
        EXPECT_EQ(install.shouldOffer(), row.offered) << row.root.toStdString();
        if (row.offered) {
            // The first row has left an install at this very place, and the destination is still
            // the same: a taken name is not avoided by choosing another.
            EXPECT_EQ(install.destination(), installed()) << row.root.toStdString();
        }
    }
    // A build tree has no manifest.
    const QString build = home() + QStringLiteral("/src/build");
    QDir().mkpath(build + QStringLiteral("/bin"));
    // The prompter would say yes here, so an empty list of offers shows that it was never asked.
    InstallToApplications buildTree(context(build, true));
    EXPECT_FALSE(buildTree.shouldOffer());
    EXPECT_FALSE(buildTree.offer());
    EXPECT_TRUE(prompter->offers.isEmpty());
}

TEST_F(InstallOffer, NotNowDeclinesForTheRestOfTheProcess) {
    const QString root = home() + QStringLiteral("/Downloads/x/Orlune");
    InstallTree::write(root, marker());
    const QStringList before = InstallTree::listing(root);
    InstallToApplications install(context(root, false));

    EXPECT_FALSE(install.offer());
    EXPECT_TRUE(install.declined());
    EXPECT_FALSE(install.offer());
    EXPECT_EQ(prompter->offers.size(), 1) << "the second offer shows nothing";
    EXPECT_EQ(InstallTree::listing(root), before);
    EXPECT_FALSE(TreeCopy::exists(installed()));
    // The log is written by the swap program, so its absence stands for a swap that never ran.
    EXPECT_FALSE(QFileInfo::exists(logPath())) << "no orlune-swap";
    EXPECT_EQ(quits, 0);
}

TEST_F(InstallOffer, InstallsRelaunchesAndTheNewCopyTrashesTheOldOnceItRuns) {
    // A shell would expand or split this name, so finding it unchanged in the arguments further
    // down shows that none came between.
    const QString root = home() + QStringLiteral("/Downloads/Orl une 'q' \"d\" $x `y`/Orlune");
    InstallTree::write(root, marker());
    const QStringList before = InstallTree::listing(root);
    InstallToApplications install(context(root, true));

    ASSERT_TRUE(install.offer());
    // Quitting is asked for once, before the new copy has started; the swap is still waiting for
    // the lock at this point.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(prompter->offers, QStringList{QString::fromUtf8(InstallToApplications::kMessage) + u'|' +
                                            QString::fromUtf8(InstallToApplications::kWorksBestText)});
    EXPECT_TRUE(prompter->failures.isEmpty());
    EXPECT_EQ(InstallTree::listing(installed()), before) << "modes kept, the relative link a link";
    EXPECT_EQ(DesktopExec::arguments(entryPath()),
              (QStringList{installed() + QStringLiteral("/bin/orlune"), QStringLiteral("%u")}));

    // orlune-swap waits for this process (the holder) to end.
    ASSERT_TRUE(spinUntil([&] { return !logLines().isEmpty(); }));
    // The pid is the test's own although a child process holds the lock: the swap names the
    // process that called it, but what it waits for is the lock.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("install: waiting for pid %1").arg(QCoreApplication::applicationPid())});
    // As long as the lock is held the new program must not have run, and the marker would give it
    // away.
    EXPECT_FALSE(QFileInfo::exists(marker()));
    holder.kill();
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(marker()); }, 10s));
    const QStringList arguments = InstallTree::markerArguments(marker());
    EXPECT_EQ(arguments, (QStringList{QLatin1String(FinishMove::kOption), root})) << "started exactly, nothing expanded";

    // Only the running new copy moves the old one.
    EXPECT_EQ(InstallTree::listing(root), before);
    // The test takes the new copy's part here: it hands the arguments that the program was really
    // started with to FinishMove, as its own command line and with the installed copy as its own
    // root.
    EXPECT_TRUE(FinishMove::handle(arguments, false, installed(), [](const QString& path) { return QFile::moveToTrash(path); }));
    EXPECT_FALSE(TreeCopy::exists(root));
    EXPECT_TRUE(trashed(root));
    // Three lines are expected in order: waiting, opening, and then running or not. The second can
    // be read by its index once the third is there.
    ASSERT_TRUE(spinUntil([&] { return logLines().size() >= 3; }, 10s));
    EXPECT_EQ(logLines().value(1), QStringLiteral("install: opening ") + installed() + QStringLiteral("/bin/orlune"));
    ASSERT_TRUE(spinUntil([&] { return logEndsWith(QStringLiteral("install: the installed copy is running")); }, 10s))
        << logLines().join(u'\n').toStdString();
}

// The copy goes to the same destination, but the program is started without the option that names
// the old folder, so the one on the drive is never up for the Trash.
TEST_F(InstallOffer, ACopyOnARemovableDriveGetsItsTextAndStaysPut) {
    const QString root = media() + QStringLiteral("usb/Orlune");
    InstallTree::write(root, marker());
    const QStringList before = InstallTree::listing(root);
    InstallToApplications install(context(root, true));

    ASSERT_TRUE(install.offer());
    EXPECT_EQ(prompter->offers, QStringList{QString::fromUtf8(InstallToApplications::kMessage) + u'|' +
                                            QString::fromUtf8(InstallToApplications::kRemovableText)});
    holder.kill();
    // Waiting for the marker first matters: only then do empty arguments mean a program started
    // with none, and not one that has yet to start.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(marker()); }, 10s));
    EXPECT_TRUE(InstallTree::markerArguments(marker()).isEmpty()) << "nothing to move";
    EXPECT_EQ(InstallTree::listing(root), before);
    EXPECT_EQ(InstallTree::listing(installed()), before);
}

TEST_F(InstallOffer, ACopyThatNeverStartsIsLoggedAndTheSourceKept) {
    const QString root = home() + QStringLiteral("/Downloads/x/Orlune");
    // Mode 0644 has no execute bit, and the copy keeps modes, so the installed program can't be
    // started.
    InstallTree::write(root, marker(), 0644);
    InstallToApplications install(context(root, true));

    ASSERT_TRUE(install.offer());
    holder.kill();
    ASSERT_TRUE(spinUntil([&] { return logEndsWith(QStringLiteral("install: the installed copy did not start")); }, 15s))
        << logLines().join(u'\n').toStdString();
    // The manifest still being there shows that the source was not moved, as that is left to a new
    // copy that runs.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/orlune-install.json")));
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(InstallOffer, ACopyThatFailsDeclinesAndLeavesEverythingAsItWas) {
    const QString root = home() + QStringLiteral("/Downloads/x/Orlune");
    InstallTree::write(root, marker());
    const QStringList before = InstallTree::listing(root);
    const RefusingFolder refusing;
    // If the folder took files after all, the copy would succeed and the checks below would test
    // something else, so this stops the test early.
    ASSERT_FALSE(refusing.reason().isEmpty());
    InstallContext refused = context(root, true);
    // The refusing folder is the only one in the list, which leaves no other to fall back on.
    refused.applicationFolders = {refusing.path()};
    InstallToApplications install(std::move(refused));

    EXPECT_FALSE(install.offer());
    EXPECT_TRUE(install.declined());
    ASSERT_EQ(prompter->failures.size(), 1);
    EXPECT_TRUE(prompter->failures.at(0).startsWith(QString::fromUtf8(InstallToApplications::kFailedMessage) + u'|'));
    EXPECT_TRUE(prompter->failures.at(0).endsWith(QString::fromUtf8(InstallToApplications::kFailedAdvice)));
    // The text is the message, a bar, the reason and the advice. The 1 stands for the bar, so
    // anything longer than this sum has something between the two fixed parts.
    EXPECT_GT(prompter->failures.at(0).size(), QString::fromUtf8(InstallToApplications::kFailedMessage).size() +
                                                   QString::fromUtf8(InstallToApplications::kFailedAdvice).size() + 1)
        << "the reason is told";
    EXPECT_EQ(InstallTree::listing(root), before);
    EXPECT_FALSE(QFileInfo::exists(logPath())) << "no orlune-swap";
    EXPECT_EQ(quits, 0);
    // A failed copy counts as declined just like a "not now", so the second offer returns false
    // without asking again.
    EXPECT_FALSE(install.offer());
    EXPECT_EQ(prompter->offers.size(), 1);
}

// What already lies at the destination: an older copy (true) goes to the
// Trash, a link (false) is removed and its target left alone.
class DestinationTaken : public InstallOffer, public ::testing::WithParamInterface<bool> {};

// The tree in elsewhere serves both runs, as the source of the older copy or as the target of the
// link.
TEST_P(DestinationTaken, IsReplacedByTheNewCopy) {
    const bool olderCopy = GetParam();
    const QString root = home() + QStringLiteral("/Downloads/x/Orlune");
    InstallTree::write(root, marker());
    const QStringList before = InstallTree::listing(root);
    const QString elsewhere = scratch.path() + QStringLiteral("/elsewhere");
    InstallTree::write(elsewhere, scratch.path() + QStringLiteral("/other-marker"), 0700);
    const QStringList elsewhereBefore = InstallTree::listing(elsewhere);
    // Neither the copy nor the link should depend on a parent folder that may not exist yet.
    QDir().mkpath(localOpt());
    if (olderCopy)
        ASSERT_TRUE(TreeCopy::copy(elsewhere, installed()));
    else
        ASSERT_TRUE(QFile::link(elsewhere, installed()));
    InstallToApplications install(context(root, true));

    ASSERT_TRUE(install.offer());
    // Checked apart from the listing, which on its own might have been read through a link.
    EXPECT_FALSE(TreeCopy::isLink(installed()));
    // No wait is needed: the new copy is in place when offer returns, and only the relaunch is
    // still to come.
    EXPECT_EQ(InstallTree::listing(installed()), before);
    EXPECT_EQ(trashed(installed()), olderCopy);
    // Writing or deleting through the link would have changed this tree.
    EXPECT_EQ(InstallTree::listing(elsewhere), elsewhereBefore);
}

// Bool() gives false and true, so the test runs once with the link and once with the older copy.
INSTANTIATE_TEST_SUITE_P(OlderCopyOrLink, DestinationTaken, ::testing::Bool());

}  // namespace
