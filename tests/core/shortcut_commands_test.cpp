/*
 * Checks the names that tie each shortcut to a command URL, and the shell line a user can copy to
 * run one. A shortcut's name is looked up in both directions, quoted behind a program path, run
 * through a real shell and finally handed to the URL handler. The handler has two ways out: the
 * older commands are posted as signals, the others go to the runShortcut hook. The tests loop over
 * Hotkeys::kAllActions, so an added action is covered at once and also changes the expected lists.
 */
#include "core/shortcut_commands.h"
#include "core/url_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ShortcutCommandsTest, EveryShortcutHasACommandOfItsOwnAndTheOlderOnesKeepTheirNames) {
    QSet<QString> names;
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        const QString name = ShortcutCommands::name(action);
        // Two actions with one name would make the lookup from name to action ambiguous.
        EXPECT_FALSE(names.contains(name)) << qPrintable(name);
        names.insert(name);
        EXPECT_EQ(ShortcutCommands::action(name), action) << qPrintable(name);
        // The path is expected without quotes, so the test program has to sit at a path the shell
        // reads as it stands.
        EXPECT_EQ(ShortcutCommands::commandLine(action),
                  QCoreApplication::applicationFilePath() + QStringLiteral(" orlune://") + name)
            << "the running program, by its absolute path";
    }
    // These texts may already be in users' key bindings, so they are spelled out here and not
    // taken from the code under test.
    EXPECT_EQ(ShortcutCommands::name(Hotkeys::Action::toggleRecording), QStringLiteral("record-screen"));
    EXPECT_EQ(ShortcutCommands::name(Hotkeys::Action::shotRegion), QStringLiteral("capture-area"));
    EXPECT_EQ(ShortcutCommands::name(Hotkeys::Action::shotWindow), QStringLiteral("capture-window"));
    // There is an action called capture, but its command has another name, so this text finds
    // nothing.
    EXPECT_EQ(ShortcutCommands::action(QStringLiteral("capture")), std::nullopt);
}

TEST(ShortcutCommandsTest, AProgramPathIsQuotedOnlyWhereAShellWouldReadItOtherwise) {
    struct Case {
        QString word;
        QString quoted;
    };
    // Inside single quotes a space, a dollar sign and a semicolon are plain characters. A single
    // quote cannot stand there, so it ends the quoted part, follows as an escaped quote and opens
    // a new part: ada's becomes 'ada'\''s'. An empty word needs '' or the shell would drop it as
    // an argument.
    for (const Case& test : {Case{QStringLiteral("/home/ada/.local/opt/Orlune/bin/orlune"),
                                  QStringLiteral("/home/ada/.local/opt/Orlune/bin/orlune")},
                             Case{QStringLiteral("/opt/My Apps/orlune"), QStringLiteral("'/opt/My Apps/orlune'")},
                             Case{QStringLiteral("/opt/ada's/orlune"), QStringLiteral("'/opt/ada'\\''s/orlune'")},
                             Case{QStringLiteral("/opt/$HOME/orlune"), QStringLiteral("'/opt/$HOME/orlune'")},
                             Case{QStringLiteral("/opt/a;b/orlune"), QStringLiteral("'/opt/a;b/orlune'")},
                             Case{QString(), QStringLiteral("''")}}) {
        EXPECT_EQ(ShortcutCommands::shellQuoted(test.word), test.quoted) << qPrintable(test.word);
    }
}

// The copied line runs as it is pasted into a shell, or into a key binding
// that hands it to one: the program at a path with a space, a quote and a
// dollar sign gets the command's URL as its one argument.
TEST(ShortcutCommandsTest, ACopiedCommandLineRunsTheProgramFromAPlainShell) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString odd = folder.filePath(QStringLiteral("My Apps/ada's $HOME"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString program = odd + QStringLiteral("/orlune");
    const QString heard = folder.filePath(QStringLiteral("heard"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1'\n").arg(heard).toUtf8());
    // Closing writes out the buffered script, and Linux can refuse to run a file that is still
    // open for writing.
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const QString line = ShortcutCommands::commandLine(Hotkeys::Action::shotRegion, program);
    QProcess shell;
    // A plain shell: no PATH that could find another program of that name.
    shell.setProcessEnvironment(QProcessEnvironment());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    // Also false when the shell could not be started, not only after ten seconds.
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0) << qPrintable(line);
    QFile said(heard);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly)) << "the program did not run: " << qPrintable(line);
    EXPECT_EQ(said.readAll(), QByteArray("1|orlune://capture-area|"));
}

TEST(ShortcutCommandsTest, AURLOfAShortcutRunsItOnceAndTheOlderCommandsStillPost) {
    AppCommands appCommands;
    QSignalSpy posted(&appCommands, &AppCommands::posted);
    std::vector<Hotkeys::Action> ran;
    URLCommands::Hooks hooks;
    // Notes the order as well as the actions, so an action run twice or out of turn shows up in
    // the comparison below.
    hooks.runShortcut = [&](Hotkeys::Action action) { ran.push_back(action); };
    const URLCommands commands(appCommands, std::move(hooks));
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        commands.handle(QUrl(QStringLiteral("orlune://") + ShortcutCommands::name(action)));
    }
    // The order is that of kAllActions with the three posted commands left out. A new action with
    // a hook of its own has to be added here at its place.
    const std::vector<Hotkeys::Action> expected{Hotkeys::Action::capture, Hotkeys::Action::shotDisplay,
                                                Hotkeys::Action::recordRegion, Hotkeys::Action::captureBar,
                                                Hotkeys::Action::shotScrolling};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(posted.count(), 3) << "record-screen, capture-area and capture-window post as before";
}

}  // namespace
