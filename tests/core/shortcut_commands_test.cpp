#include "core/shortcut_commands.h"
#include "core/url_commands.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ShortcutCommandsTest, EveryShortcutHasACommandOfItsOwnAndTheOlderOnesKeepTheirNames) {
    QSet<QString> names;
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        const QString name = ShortcutCommands::name(action);
        EXPECT_FALSE(names.contains(name)) << qPrintable(name);
        names.insert(name);
        EXPECT_EQ(ShortcutCommands::action(name), action) << qPrintable(name);
        EXPECT_EQ(ShortcutCommands::commandLine(action), QStringLiteral("orlune orlune://") + name);
    }
    EXPECT_EQ(ShortcutCommands::name(Hotkeys::Action::toggleRecording), QStringLiteral("record-screen"));
    EXPECT_EQ(ShortcutCommands::name(Hotkeys::Action::shotRegion), QStringLiteral("capture-area"));
    EXPECT_EQ(ShortcutCommands::name(Hotkeys::Action::shotWindow), QStringLiteral("capture-window"));
    EXPECT_EQ(ShortcutCommands::action(QStringLiteral("capture")), std::nullopt);
}

TEST(ShortcutCommandsTest, AURLOfAShortcutRunsItOnceAndTheOlderCommandsStillPost) {
    AppCommands appCommands;
    QSignalSpy posted(&appCommands, &AppCommands::posted);
    std::vector<Hotkeys::Action> ran;
    URLCommands::Hooks hooks;
    hooks.runShortcut = [&](Hotkeys::Action action) { ran.push_back(action); };
    const URLCommands commands(appCommands, std::move(hooks));
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        commands.handle(QUrl(QStringLiteral("orlune://") + ShortcutCommands::name(action)));
    }
    const std::vector<Hotkeys::Action> expected{Hotkeys::Action::capture, Hotkeys::Action::shotDisplay,
                                                Hotkeys::Action::recordRegion, Hotkeys::Action::captureBar,
                                                Hotkeys::Action::shotScrolling};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(posted.count(), 3) << "record-screen, capture-area and capture-window post as before";
}

}  // namespace
