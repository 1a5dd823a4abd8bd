// The Shortcuts tab: the switch, the eight combinations as stored, the last
// registration problem, and the widget help sheet.
#include "core/hotkeys.h"
#include "settings/settings_row.h"
#include "settings/shortcuts_section.h"
#include "settings/widget_help.h"
#include "settings/widgets_section.h"
#include "settings_tab_rig.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Opens the Shortcuts tab on first use, so a test can prepare the models before the section is
// built from them.
class ShortcutsTabTest : public SettingsTabRig {
protected:
    // Later calls return the section of the same screen. The result of find is dereferenced
    // unchecked, so the section must exist under this object name.
    ShortcutsSection& shortcuts() {
        if (!screen_) screen(SettingsTab::access);
        return *find<ShortcutsSection>(QStringLiteral("shortcutsSection"));
    }
    // Row 0 is the switch and has no combination, so mid(1) leaves it out. Indexes here are
    // therefore one less than in rows(): values().at(2) belongs to rows().at(3), "Screenshot a
    // region".
    QStringList values() {
        QStringList texts;
        for (SettingsRow* row : shortcuts().rows().mid(1)) texts << row->valueText();
        return texts;
    }
};

TEST_F(ShortcutsTabTest, NothingStoredListsTheDefaultsUnderTheSwitch) {
    EXPECT_EQ(values(), (QStringList{"Ctrl+Alt+C", "Ctrl+Alt+R", "Ctrl+Alt+4", "Ctrl+Alt+5", "Ctrl+Alt+3",
                                     "Ctrl+Alt+6", "Ctrl+Alt+7", "Ctrl+Alt+9"}));
    QStringList titles;
    for (SettingsRow* row : shortcuts().rows()) titles << row->title();
    EXPECT_EQ(titles, (QStringList{"System-wide shortcuts", "Take a photo", "Start or stop screen recording",
                                   "Screenshot a region", "Screenshot a window", "Screenshot the screen",
                                   "Record a region", "Show the capture toolbar", "Scrolling capture"}));
    // Nine rows have eight gaps between them, and a divider stands in each gap.
    EXPECT_EQ(shortcuts().findChildren<QWidget*>(QStringLiteral("rowDivider")).size(), 8);
    EXPECT_EQ(shortcuts().note()->text(), ShortcutsSection::defaultNote());
}

TEST_F(ShortcutsTabTest, ANewBindingShowsAtOnce) {
    // Builds the section before anything is bound, so the checks below show that rows already made
    // follow the model.
    shortcuts();
    models_.hotkeys.bind(Hotkeys::Action::shotRegion, Hotkeys::defaultKeyCode(Hotkeys::Action::shotWindow),
                         Hotkeys::kCommand | Hotkeys::kShift);
    EXPECT_EQ(values().at(2), Hotkeys::describe(Hotkeys::defaultKeyCode(Hotkeys::Action::shotWindow),
                                                Hotkeys::kCommand | Hotkeys::kShift));
    // Without a key and modifiers of its own the action falls back to its default, here
    // Ctrl+Alt+4.
    models_.hotkeys.bind(Hotkeys::Action::shotRegion, std::nullopt, std::nullopt);
    EXPECT_EQ(values().at(2), QStringLiteral("Ctrl+Alt+4"));
}

TEST_F(ShortcutsTabTest, AProblemStaysInTheFootnoteAfterSwitchingOffAndTheRowsStay) {
    // The grabber must fail before the shortcuts are enabled, since enabling is what tries to open
    // it. The section is first built further down, so it has to read the failure from the model
    // rather than hear of it as it happens.
    models_.keyGrabber.openError = KeyGrabError::noConnection;
    models_.hotkeys.setEnabled(true);
    ASSERT_TRUE(models_.hotkeys.failure().has_value());
    const QString problem = models_.hotkeys.failure()->errorDescription();
    EXPECT_EQ(shortcuts().note()->text(), problem);
    const QStringList before = values();

    // Switching off registers nothing, so the failure of the last attempt is still the one to
    // report.
    QTest::mouseClick(shortcuts().rows().at(0)->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(models_.hotkeys.enabled());
    EXPECT_EQ(shortcuts().note()->text(), problem);
    EXPECT_EQ(values(), before);
    // isVisibleTo asks whether a row would show if the section did, so the answer does not depend
    // on the window.
    for (SettingsRow* row : shortcuts().rows()) EXPECT_TRUE(row->isVisibleTo(&shortcuts()) && row->isEnabled());

    // Cleared before the click, because switching on again makes a new attempt at once; with that
    // one succeeding, the footnote returns to its default text.
    models_.keyGrabber.openError.reset();
    QTest::mouseClick(shortcuts().rows().at(0)->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(models_.hotkeys.enabled());
    EXPECT_EQ(shortcuts().note()->text(), ShortcutsSection::defaultNote()) << "all eight registered";
}

TEST_F(ShortcutsTabTest, TheHelpRowOpensTheSheetWithThreeStepsAndDoneClosesIt) {
    screen(SettingsTab::access);
    auto* widgets = find<WidgetsSection>(QStringLiteral("widgetsSection"));
    ASSERT_NE(widgets, nullptr);
    EXPECT_NE(widgets->findChild<QWidget*>(QStringLiteral("comingSoonBadge")), nullptr);
    QTest::mouseClick(widgets->helpRow()->rowButton(), Qt::LeftButton);
    WidgetHelp* sheet = screen_->widgetHelp();
    ASSERT_NE(sheet, nullptr);
    // The width is read only after the sheet is on screen, when its size has been settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->width(), WidgetHelp::kWidth);
    QStringList numbers;
    QStringList steps;
    for (const QLabel* number : sheet->findChildren<QLabel*>(QStringLiteral("stepNumber"))) numbers << number->text();
    for (const QLabel* step : sheet->findChildren<QLabel*>(QStringLiteral("stepText"))) steps << step->text();
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(steps, WidgetHelp::steps());
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    // Asks the screen whether it still has a sheet instead of touching the sheet pointer, which
    // may no longer be valid after closing.
    EXPECT_TRUE(QTest::qWaitFor([this] { return screen_->widgetHelp() == nullptr; }, 30000));
}

}  // namespace
