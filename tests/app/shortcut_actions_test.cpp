// What each system-wide shortcut does (from its press to its one action), whichever tab is shown and whether a
// window is open at all: the recording commands go to the screen tab while
// it is there and are carried out without it otherwise, exactly once.
#include "app/shortcut_actions.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "support/fakes/fake_global_key_grabber.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Action = Hotkeys::Action;

// The shortcuts wired to their actions as the application wires them.
struct ShortcutRig {
    AppCommands commands;
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys{preferences, grabber};
    bool screenTab = false;
    QStringList calls;
    std::unique_ptr<ShortcutActions> actions;

    ShortcutRig() {
        ShortcutActions::Hooks hooks;
        hooks.screenTabPresent = [this] { return screenTab; };
        hooks.takePhoto = [this] { calls << "photo"; };
        hooks.toggleRecording = [this] { calls << "record display"; };
        hooks.recordRegion = [this] { calls << "record region"; };
        hooks.takeShot = [this](Screenshot::Shape shape) { calls << QStringLiteral("shot %1").arg(int(shape)); };
        hooks.toggleCaptureBar = [this] { calls << "capture bar"; };
        actions = std::make_unique<ShortcutActions>(commands, std::move(hooks));
        QObject::connect(&hotkeys, &Hotkeys::triggered, actions.get(), &ShortcutActions::perform);
        // The screen tab, while it is there, carries the commands out itself.
        commands.observe(AppNotification::orluneToggleRecording, &commands, [this] {
            if (screenTab) calls << "tab toggles";
        });
        commands.observe(AppNotification::orluneRecordRegion, &commands, [this] {
            if (screenTab) calls << "tab records region";
        });
    }
};

TEST(ShortcutActions, EachShortcutActsOnceWhicheverTabIsShownOrWithNoWindow) {
    const QString region = QStringLiteral("shot %1").arg(int(Screenshot::Shape::region));
    const QString window = QStringLiteral("shot %1").arg(int(Screenshot::Shape::window));
    const QString display = QStringLiteral("shot %1").arg(int(Screenshot::Shape::display));
    const QString scrolling = QStringLiteral("shot %1").arg(int(Screenshot::Shape::scrolling));
    struct Case {
        Action action;
        bool screenTab;  // false: another tab, or no window at all
        QString expected;
    };
    const Case cases[]{
        {Action::capture, false, "photo"},
        {Action::capture, true, "photo"},
        {Action::toggleRecording, false, "record display"},
        {Action::toggleRecording, true, "tab toggles"},
        {Action::recordRegion, false, "record region"},
        {Action::recordRegion, true, "tab records region"},
        {Action::shotRegion, false, region},
        {Action::shotWindow, true, window},
        {Action::shotDisplay, false, display},
        {Action::captureBar, false, "capture bar"},
        {Action::captureBar, true, "capture bar"},
        {Action::shotScrolling, false, scrolling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, screen tab %2").arg(Hotkeys::toRaw(c.action)).arg(c.screenTab).toStdString());
        ShortcutRig rig;
        rig.screenTab = c.screenTab;
        rig.hotkeys.fire(c.action);
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.calls, QStringList{c.expected});
    }
}

TEST(ShortcutActions, TheCaptureBarAndURLCommandsRecordWithoutTheScreenTabToo) {
    ShortcutRig rig;
    rig.commands.post(AppNotification::orluneToggleRecording);
    rig.commands.post(AppNotification::orluneRecordRegion);
    EXPECT_EQ(rig.calls, (QStringList{"record display", "record region"}));
}

TEST(ShortcutActions, AShortcutPressedAfterTheActionsWentDoesNothing) {
    ShortcutRig rig;
    rig.actions.reset();
    for (const Action action : Hotkeys::kAllActions) rig.hotkeys.fire(action);
    rig.commands.post(AppNotification::orluneToggleRecording);
    EXPECT_TRUE(rig.calls.isEmpty());
}

}  // namespace
