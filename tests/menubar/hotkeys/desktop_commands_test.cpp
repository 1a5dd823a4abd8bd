// The commands the shortcuts sheet offers for the desktop's own keyboard
// settings, where the session lets no client take the desktop's keys.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "core/shortcut_commands.h"
#include "menubar/shortcut_row.h"
#include "menubar/shortcuts_sheet.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "ui/controls/capsule_button.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DesktopCommandsTest : public ::testing::Test {
protected:
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys{preferences, grabber};
};

TEST_F(DesktopCommandsTest, ShownWithACopyButtonEachOnlyWhereKeysCannotBeTaken) {
    grabber.sessionError = KeyGrabError::needsX11;
    hotkeys.registerShortcuts();
    ASSERT_TRUE(hotkeys.failure().has_value());
    ShortcutsSheet sheet(hotkeys);
    sheet.show();
    ASSERT_TRUE(sheet.desktopCommands()->isVisible());
    EXPECT_EQ(sheet.desktopCommands()->findChildren<QLabel*>().front()->text(),
              QStringLiteral("Bind these in your desktop's keyboard settings."));
    const QList<QLabel*> lines = sheet.desktopCommands()->findChildren<QLabel*>(QStringLiteral("commandLine"));
    const QList<CapsuleButton*> copies = sheet.desktopCommands()->findChildren<CapsuleButton*>(QStringLiteral("copyCommand"));
    ASSERT_EQ(lines.size(), 8);
    ASSERT_EQ(copies.size(), 8);
    for (qsizetype index = 0; index < 8; ++index) {
        const Hotkeys::Action action = Hotkeys::kAllActions[static_cast<std::size_t>(index)];
        EXPECT_EQ(lines[index]->text(), ShortcutCommands::commandLine(action));
    }
    QTest::mouseClick(copies[2], Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QCoreApplication::applicationFilePath() + QStringLiteral(" orlune://capture-area"));
    EXPECT_EQ(sheet.rows().size(), 8) << "the stored shortcuts stay for an X11 session";
}

// Switched off in Settings, the desktop's own bindings of the commands still
// run them: the sheet still shows them, and does not say they do nothing.
TEST_F(DesktopCommandsTest, ShownWhenSystemWideShortcutsAreSwitchedOff) {
    grabber.sessionError = KeyGrabError::needsX11;
    preferences.setHotkeysEnabled(false);
    hotkeys.registerShortcuts();
    EXPECT_EQ(grabber.opens, 0) << "nothing is asked of the desktop while switched off";
    ShortcutsSheet sheet(hotkeys);
    sheet.show();
    EXPECT_TRUE(sheet.desktopCommands()->isVisible());
    EXPECT_EQ(sheet.desktopCommands()->findChildren<QLabel*>(QStringLiteral("commandLine")).size(), 8);
    EXPECT_FALSE(sheet.offNote()->isVisible());
}

// An action the session cannot carry out (a window shot where the desktop
// lets no window be picked) says why in its row and beside its command.
TEST_F(DesktopCommandsTest, AnActionTheSessionCannotTakeIsMarkedWithItsReason) {
    grabber.sessionError = KeyGrabError::needsX11;
    hotkeys.registerShortcuts();
    const QString why = QStringLiteral("This desktop cannot let you pick a window.");
    ShortcutsSheet sheet(hotkeys, nullptr, [&](Hotkeys::Action action) -> std::optional<QString> {
        if (action == Hotkeys::Action::shotWindow) return why;
        return std::nullopt;
    });
    sheet.show();
    for (const ShortcutRow* row : sheet.rows()) {
        EXPECT_EQ(row->unavailableText(), row->action() == Hotkeys::Action::shotWindow ? why : QString())
            << qPrintable(row->title());
    }
    const QList<QLabel*> reasons =
        sheet.desktopCommands()->findChildren<QLabel*>(QStringLiteral("commandUnavailable"));
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_EQ(reasons.front()->text(), why);
    EXPECT_TRUE(reasons.front()->isVisible());
}

TEST_F(DesktopCommandsTest, HiddenWhereTheShortcutsAreTaken) {
    hotkeys.registerShortcuts();
    ShortcutsSheet sheet(hotkeys);
    sheet.show();
    EXPECT_FALSE(sheet.desktopCommands()->isVisible());
}

}  // namespace
