// The new copy's last step of an install: the old copy named on its own
// command line goes to the Trash, and nothing else ever does.

#include "install_tree.h"
#include "platform/files/tree_copy.h"
#include "updates/finish_move.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both opt/Orlune and Downloads/Orlune are written as complete installs, so a refused row can't be
// put down to a missing manifest, except for the plain folder that is there to test just that.
TEST(FinishMove, TrashesOnlyAnotherInstallNamedOnTheOwnCommandLine) {
    const QTemporaryDir folder;
    const QString own = folder.filePath(QStringLiteral("opt/Orlune"));
    const QString old = folder.filePath(QStringLiteral("Downloads/Orlune"));
    const QString plain = folder.filePath(QStringLiteral("Documents"));
    const QString linked = folder.filePath(QStringLiteral("link-to-old"));
    const QString marker = folder.filePath(QStringLiteral("marker"));
    InstallTree::write(own, marker);
    InstallTree::write(old, marker);
    QDir().mkpath(plain);
    QFile::link(old, linked);

    struct Case {
        const char* what;
        QStringList arguments;
        bool forwarded;
        bool trashed;
    };
    const QString option = QLatin1String(FinishMove::kOption);
    // The last two rows pass the same arguments and differ only in forwarded, so that flag alone
    // decides between them. In the third row, opt/Orlune/../Orlune leads back to opt/Orlune, which
    // a plain comparison of strings would miss.
    const QList<Case> cases{
        {"a folder without the manifest", {option, plain}, false, false},
        {"the own install", {option, own}, false, false},
        {"the own install spelled otherwise", {option, own + QStringLiteral("/../Orlune")}, false, false},
        {"a link to another install", {option, linked}, false, false},
        {"a relative path", {option, QStringLiteral("Downloads/Orlune")}, false, false},
        {"the option without its folder", {option}, false, false},
        {"another install, handed over by a later launch", {option, old}, true, false},
        {"another install, on the own command line", {option, old}, false, true},
    };
    for (const Case& row : cases) {
        QStringList asked;
        // The callback notes the path and reports success without moving anything, so the old
        // install is still there for the rows that follow.
        const bool trashed = FinishMove::handle(row.arguments, row.forwarded, own, [&](const QString& path) {
            asked << path;
            return true;
        });
        EXPECT_EQ(trashed, row.trashed) << row.what;
        // A refused row must leave this list empty: returning false after having called the
        // callback would not be enough.
        EXPECT_EQ(asked, row.trashed ? QStringList{old} : QStringList()) << row.what;
    }
}

}  // namespace
