// The shortcuts sheet: what it lists and in which order, the note while the
// shortcuts are off, registration after each change, and how it closes.
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "menubar/shortcut_field.h"
#include "menubar/shortcut_row.h"
#include "menubar/shortcuts_sheet.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/picture_checks.h"
#include "ui/controls/capsule_button.h"
#include "ui/painting/palette.h"
#include "support/widget_pictures.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Action = Hotkeys::Action;

// Each member is built from the ones declared above it: the hotkeys from the preferences and the
// grabber, the sheet from the hotkeys. Keep that order, because it also makes the sheet go first
// on destruction. GoogleTest builds a new fixture for each test, so bindings and counts do not
// carry over.
class ShortcutsSheetTest : public ::testing::Test {
protected:
    // Searches the whole tree below the sheet by object name, so rows nested in panels are found
    // too. Renaming an object in the sheet makes the list come back empty.
    template <typename T>
    QList<T*> named(const QString& name) const {
        return sheet.findChildren<T*>(name);
    }

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys{preferences, grabber};
    ShortcutsSheet sheet{hotkeys};
};

TEST_F(ShortcutsSheetTest, ListsTheMenuShortcutsThenTheEightInOrder) {
    EXPECT_EQ(named<QWidget>("menuShortcutRow").size(), 5);
    // Dividers stand only between rows: five menu rows have four and eight shortcut rows have
    // seven.
    EXPECT_EQ(named<QWidget>("menuShortcutDivider").size(), 4);
    EXPECT_EQ(named<QWidget>("shortcutDivider").size(), 7);
    const QList<std::pair<QString, QString>> menu{{"Settings", "Ctrl+,"},     {"Keyboard Shortcuts", "Ctrl+/"},
                                                  {"Report an Issue", "Ctrl+?"}, {"Close Window", "Ctrl+W"},
                                                  {"Quit", "Ctrl+Q"}};
    const QList<QWidget*> menuRows = named<QWidget>("menuShortcutRow");
    for (qsizetype index = 0; index < menuRows.size(); ++index) {
        const QList<QLabel*> labels = menuRows[index]->findChildren<QLabel*>();
        // Stops before labels[0] and labels[1] are read from a row with a different make-up. The
        // first label is the command's name, the second its keys.
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[0]->text(), menu[index].first);
        EXPECT_EQ(labels[1]->text(), menu[index].second);
    }
    const QStringList subtitles{"Take a photo with the camera",   "Whichever target is chosen in Screen",
                                "Drag out a rectangle",           "The window in front",
                                "The whole screen",               "Drag out a rectangle to record",
                                "All of them in one place",       "Scroll a long page into one image"};
    // The loop below indexes the rows up to 7, so a wrong count has to end the test here.
    ASSERT_EQ(sheet.rows().size(), 8);
    for (qsizetype index = 0; index < 8; ++index) {
        const ShortcutRow* row = sheet.rows()[index];
        // Rows follow the order of kAllActions, and the subtitles above are listed in that same
        // order. A new or moved action needs its subtitle at the matching place.
        EXPECT_EQ(row->action(), Hotkeys::kAllActions[static_cast<std::size_t>(index)]);
        EXPECT_EQ(row->title(), Hotkeys::title(row->action()));
        EXPECT_EQ(row->subtitle(), subtitles[index]);
    }
    EXPECT_EQ(sheet.rows()[0]->field()->text(), QStringLiteral("Ctrl+Alt+C"));
    EXPECT_EQ(sheet.width(), 420);
}

TEST_F(ShortcutsSheetTest, TheNoteShowsExactlyWhileTheShortcutsAreOff) {
    // isVisible is true only when the parents are shown as well, so without this the note would
    // count as hidden even with the shortcuts off.
    sheet.show();
    EXPECT_FALSE(sheet.offNote()->isVisible());
    hotkeys.setEnabled(false);
    EXPECT_TRUE(sheet.offNote()->isVisible());
    hotkeys.setEnabled(true);
    EXPECT_FALSE(sheet.offNote()->isVisible());

    // The first part follows changes on an open sheet. This sheet is built when the shortcuts are
    // already off, so it has to read the state itself instead of waiting for a change.
    hotkeys.setEnabled(false);
    ShortcutsSheet offSheet(hotkeys);
    offSheet.show();
    EXPECT_TRUE(offSheet.offNote()->isVisible());
}

TEST_F(ShortcutsSheetTest, EachChangeRegistersOnce) {
    sheet.show();
    ShortcutField* field = sheet.rows()[3]->field();
    // Counted from here, so that registrations made before the change do not matter and only the
    // differences are compared.
    const int opens = grabber.opens;
    // The click on the capsule starts the recording, and the key press after it is taken as the
    // new combination. Without the click the keys would not be recorded.
    QTest::mouseClick(field, Qt::LeftButton, {}, field->capsuleRect().center());
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grabber.opens, opens + 1);
    // The binding holds the translated code 13, not the value of Qt::Key_W.
    EXPECT_EQ(hotkeys.keyCode(Action::shotWindow), 13u);
    field->resetButton()->click();
    // A reset is a change of its own and opens the grabber once more, which makes two since the
    // count was taken.
    EXPECT_EQ(grabber.opens, opens + 2);
}

TEST_F(ShortcutsSheetTest, OnlyDoneClosesIt) {
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Neither of QDialog's usual ways out may hide the sheet. The button then hides it with the
    // result Accepted.
    sheet.reject();
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    sheet.doneButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// Escape and Return are Done's keys; while a field records, Escape is the
// field's, cancelling the recording, and the sheet stays.
TEST_F(ShortcutsSheetTest, EscapeAndReturnCloseItAsDoneDoesButNotWhileAFieldRecords) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // A key that works closes the sheet, so each key gets a new one. All of them share the
        // fixture's hotkeys.
        ShortcutsSheet shown(hotkeys);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        QTest::keyClick(&shown, key);
        EXPECT_FALSE(shown.isVisible()) << key;
        EXPECT_EQ(shown.result(), QDialog::Accepted) << key;
    }
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ShortcutField* field = sheet.rows()[3]->field();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->capsuleRect().center());
    // Without a running recording, the Escape below would not test who gets the key first.
    ASSERT_TRUE(field->isRecording());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isRecording());
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(ShortcutsSheetTest, ATallListScrollsBetweenAFixedHeaderAndFooter) {
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_LE(sheet.list()->height(), ShortcutsSheet::kMaximumListHeight);
    // Five menu rows and eight shortcut rows make the thirteen. If they all fitted into the
    // maximum height there would be nothing to scroll, and the checks below would prove nothing.
    ASSERT_GT(sheet.list()->widget()->height(), ShortcutsSheet::kMaximumListHeight) << "thirteen rows are taller";
    EXPECT_GT(sheet.list()->verticalScrollBar()->maximum(), 0);
    // Taken in the sheet's coordinates before scrolling to the end. A button inside the scrolled
    // content would move up with it, and the comparison below would fail.
    const QPoint done = sheet.doneButton()->mapTo(&sheet, QPoint());
    sheet.list()->verticalScrollBar()->setValue(sheet.list()->verticalScrollBar()->maximum());
    EXPECT_EQ(sheet.doneButton()->mapTo(&sheet, QPoint()), done);
}

TEST_F(ShortcutsSheetTest, TextsFollowAChangeOfAppearance) {
    // Looks the label up again on each call and reads the colour from its palette at that moment.
    // If no label has the title, the invalid colour returned matches neither scheme.
    const auto titleColour = [this] {
        for (QLabel* text : sheet.findChildren<QLabel*>()) {
            if (text->text() == QStringLiteral("Keyboard shortcuts")) return text->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    EXPECT_EQ(titleColour(), Palette::chrome().light);
    Palette::applyColorScheme(&sheet, ColorScheme::dark);
    EXPECT_EQ(titleColour(), Palette::chrome().dark);
    // The scheme is applied to the sheet alone, so a label inside a row shows that the change also
    // reaches nested widgets.
    EXPECT_EQ(sheet.rows()[0]->findChild<QLabel*>()->palette().color(QPalette::WindowText), Palette::chrome().dark);
}

TEST_F(ShortcutsSheetTest, APictureWithAFieldRecording) {
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ShortcutField* field = sheet.rows()[0]->field();
    hotkeys.bind(Action::shotRegion, 35, Hotkeys::kCommand | Hotkeys::kShift);
    sheet.rows()[2]->field()->stop();
    // Clicked after the other row's field has been stopped, so that the first row is the one
    // recording when the picture is taken.
    QTest::mouseClick(field, Qt::LeftButton, {}, field->capsuleRect().center());
    QCoreApplication::sendPostedEvents();  // the layouts settle
    EXPECT_TRUE(keepWidgetPicture(sheet, QStringLiteral("shortcuts-sheet"), QStringLiteral("shortcuts_sheet_recording.png")));
}

}  // namespace

// A combination the desktop refused is marked in its own row, with the
// reason, and the mark goes once the combination is held again.
TEST(ShortcutsSheetRefusalTest, ARefusedRowSaysWhyAndTheOthersSayNothing) {
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys(preferences, grabber);
    constexpr uint32_t kCtrlAlt = Hotkeys::kCommand | Hotkeys::kOption;
    // The combination is marked as taken before registering, because the refusal comes out of the
    // attempt. The sheet is built after that, so it has to pick up a refusal that already exists.
    grabber.taken.insert({Hotkeys::defaultKeyCode(Action::shotWindow), kCtrlAlt});
    hotkeys.registerShortcuts();
    ShortcutsSheet sheet(hotkeys);
    sheet.show();
    for (const ShortcutRow* row : sheet.rows()) {
        const bool refused = row->action() == Action::shotWindow;
        EXPECT_EQ(row->refusalText(), refused ? QStringLiteral("Ctrl+Alt+5 is already in use by another app.") : QString())
            << Hotkeys::toRaw(row->action()).toStdString();
        // Each row owns a refusal line even when it has nothing to say. It is hidden then, so the
        // test checks visibility and not whether the label exists.
        const auto* line = row->findChild<QLabel*>(QStringLiteral("shortcutRefusal"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisible(), refused);
    }

    grabber.taken.clear();
    // The error now comes from opening the grabber, not from one combination, so all rows give the
    // same reason. The sheet is already open here and has to follow the new registration.
    grabber.openError = KeyGrabError::needsX11;
    hotkeys.registerShortcuts();
    for (const ShortcutRow* row : sheet.rows())
        EXPECT_EQ(row->refusalText(), QStringLiteral("System-wide shortcuts need an X11 session or a desktop that offers the shortcuts portal."));

    // Clearing the error changes nothing by itself. The rows lose their text only after the next
    // registration succeeds.
    grabber.openError.reset();
    hotkeys.registerShortcuts();
    for (const ShortcutRow* row : sheet.rows()) EXPECT_TRUE(row->refusalText().isEmpty());
}

namespace {

TEST_F(ShortcutsSheetTest, TheKeysADesktopBoundItselfAreShownAndItsRefusalMarksEveryRow) {
    hotkeys.setEnabled(true);
    // The action's value serves as the row's index, which works as long as the rows stand in the
    // order of the enum.
    ShortcutField* region = sheet.rows().at(qsizetype(Action::shotRegion))->field();
    ShortcutField* photo = sheet.rows().at(qsizetype(Action::capture))->field();
    ASSERT_EQ(region->text(), QStringLiteral("Ctrl+Alt+4"));
    // The answer names only shotRegion, keyed by the action's number. Its field takes the
    // desktop's text, and the photo field, which has no entry, stays with the stored combination.
    ASSERT_TRUE(grabber.settle(GlobalKeyGrabber::Triggers{{int(Action::shotRegion), QStringLiteral("Super+P")}}));
    EXPECT_EQ(region->text(), QStringLiteral("Super+P")) << "the desktop's choice, not the stored one";
    EXPECT_EQ(photo->text(), QStringLiteral("Ctrl+Alt+C")) << "no word from the desktop: the stored one";

    // A refusal replaces the earlier answer: Super+P is dropped and the stored Ctrl+Alt+4 comes
    // back. It concerns the whole request, so all rows carry the reason.
    ASSERT_TRUE(grabber.settle(std::unexpected(KeyGrabError::declined)));
    EXPECT_EQ(region->text(), QStringLiteral("Ctrl+Alt+4"));
    for (const ShortcutRow* row : sheet.rows())
        EXPECT_EQ(row->refusalText(), HotkeyError::declined().errorDescription());
    EXPECT_TRUE(sheet.desktopCommands()->isHidden()) << "the commands are for sessions without the portal";
}

}  // namespace
