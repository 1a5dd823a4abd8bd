/*
 * Checks the help sheet first on its own, built straight from a ContinuityStatus, and then through
 * the camera tab, whose flag opens and closes it. The stand-alone tests find labels and badges by
 * object name, so those names must stay in step with the sheet. The tab tests pass cameras through
 * discovery into the capture core, wait for the list to be published, and then open the sheet by
 * command, by flag or from the source chip. Each way of closing tried here must also clear the
 * flag.
 */
#include "camera_tab_rig.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "camera_ui/notices/continuity_help_sheet.h"
#include "core/time_scale.h"
#include "support/spin_until.h"
#include "ui/sheets/popover.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList conditionNumbers(const ContinuityHelpSheet& sheet) {
    QStringList numbers;
    for (const QWidget* badge : sheet.findChildren<QWidget*>(QStringLiteral("conditionNumber"))) {
        // The badge draws its number; its place in the list says which.
        numbers << QString::number(numbers.size() + 1);
        // isVisibleTo asks whether the badge would show if the sheet did. Plain isVisible would be
        // false here, because the sheets given to this helper are never shown.
        EXPECT_TRUE(badge->isVisibleTo(&sheet));
    }
    return numbers;
}

QStringList conditionTexts(const ContinuityHelpSheet& sheet) {
    QStringList texts;
    for (const QLabel* label : sheet.findChildren<QLabel*>(QStringLiteral("conditionText"))) texts << label->text();
    return texts;
}

TEST(ContinuityHelpSheet, WithoutAPhoneItListsFiveLinuxConditions) {
    ContinuityHelpSheet sheet(ContinuityStatus::unavailable());
    EXPECT_EQ(sheet.subtitle(), "No iPhone is offering its camera");
    EXPECT_TRUE(sheet.readyText().isEmpty());
    // The ready row must be absent altogether, not merely blank, so the label is counted rather
    // than read.
    EXPECT_EQ(sheet.findChildren<QLabel*>(QStringLiteral("readyText")).size(), 0);
    EXPECT_EQ(conditionNumbers(sheet), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(conditionTexts(sheet), ContinuityHelpSheet::conditions());
    ASSERT_EQ(ContinuityHelpSheet::conditions().size(), 5);
    for (const QString& condition : ContinuityHelpSheet::conditions()) {
        EXPECT_FALSE(condition.contains("Apple")) << condition.toStdString();
        EXPECT_FALSE(condition.contains("Mac")) << condition.toStdString();
    }
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.width(), ContinuityHelpSheet::kWidth);
}

TEST(ContinuityHelpSheet, WithAPhoneItNamesItInTheReadyRowAndListsNothing) {
    ContinuityHelpSheet sheet(ContinuityStatus::available("iPhone 15"));
    EXPECT_EQ(sheet.subtitle(), "An iPhone is ready to use.");
    EXPECT_EQ(sheet.readyText(), "iPhone 15 is connected and ready to use.");
    const auto ready = sheet.findChildren<QLabel*>(QStringLiteral("readyText"));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.front()->text(), "iPhone 15 is connected and ready to use.");
    EXPECT_TRUE(sheet.shownConditions().isEmpty());
    EXPECT_TRUE(conditionTexts(sheet).isEmpty());
}

// The counter outlives both blocks: Look again takes it to 1, and it must still be 1 after Done
// has closed a second sheet.
TEST(ContinuityHelpSheet, LookAgainScansOnceThenClosesAndDoneNeverScans) {
    int scans = 0;
    {
        ContinuityHelpSheet sheet(ContinuityStatus::unavailable());
        QObject::connect(&sheet, &ContinuityHelpSheet::scanRequested, [&] { ++scans; });
        sheet.show();
        // The spy is created after show() and before the click, so it counts just the close that
        // the click causes.
        QSignalSpy finished(&sheet, &QDialog::finished);
        sheet.lookAgainButton()->click();
        EXPECT_EQ(scans, 1);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(sheet.isVisible());
    }
    {
        ContinuityHelpSheet sheet(ContinuityStatus::unavailable());
        QObject::connect(&sheet, &ContinuityHelpSheet::scanRequested, [&] { ++scans; });
        sheet.show();
        QSignalSpy finished(&sheet, &QDialog::finished);
        sheet.doneButton()->click();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(sheet.isVisible());
    }
    EXPECT_EQ(scans, 1);
}

// The camera tab presents the sheet while its flag holds.
class ContinuityHelpOnTheTabTest : public ::testing::Test, protected CameraTabRig {
protected:
    ContinuityHelpOnTheTabTest() {
        screen->resize(900, 600);
    }
    // Publishes a new camera list and returns once the core has announced it. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void list(std::vector<CameraDevice> cameras) {
        discovery->setCameras(std::move(cameras));
        QSignalSpy listed(capture.get(), &CaptureCore::availableDevicesChanged);
        capture->refreshDevices();
        // QSignalSpy::wait counts only signals that come while it waits, so the list has to be
        // published from the event loop and not inside refreshDevices itself.
        ASSERT_TRUE(listed.wait(30000));
    }

};

TEST_F(ContinuityHelpOnTheTabTest, TheHelpCommandTwiceOpensOneSheetAndClosingClearsTheFlag) {
    commands.post(AppNotification::tamselShowContinuityHelp);
    QCoreApplication::processEvents();
    // QPointer turns null when the sheet is destroyed, which is how the test later sees the
    // deletion without touching a dead pointer.
    const QPointer<ContinuityHelpSheet> sheet = screen->continuityHelpSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    commands.post(AppNotification::tamselShowContinuityHelp);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->continuityHelpSheet(), sheet.data());
    // Counting the children catches a second sheet that the accessor would not reveal.
    EXPECT_EQ(screen->findChildren<ContinuityHelpSheet*>().size(), 1);

    sheet->doneButton()->click();
    // The flag falls within the click, but the sheet is deleted later, so the next check has to
    // spin the event loop.
    EXPECT_FALSE(screen->showingContinuityHelp());
    ASSERT_TRUE(spinUntil([&] { return sheet.isNull(); })) << "a closed sheet goes away";
    EXPECT_EQ(screen->continuityHelpSheet(), nullptr);
}

// With only the desk camera listed the first opening finds no phone. After the second list the new
// sheet must name "iPhone 15", so a status kept from the first opening would fail.
TEST_F(ContinuityHelpOnTheTabTest, TheStatusIsWorkedOutAtEachOpening) {
    list({liveTestCamera("desk", "Desk Cam")});
    screen->setShowingContinuityHelp(true);
    ASSERT_TRUE(screen->continuityHelpSheet());
    EXPECT_FALSE(screen->continuityHelpSheet()->status().isAvailable());
    screen->continuityHelpSheet()->reject();  // as the window's own close does
    EXPECT_FALSE(screen->showingContinuityHelp());

    list({liveTestCamera("desk", "Desk Cam"), liveTestCamera("phone", "iPhone 15")});
    screen->setShowingContinuityHelp(true);
    ASSERT_TRUE(screen->continuityHelpSheet());
    EXPECT_EQ(screen->continuityHelpSheet()->status(), ContinuityStatus::available("iPhone 15"));

    // Lowering the flag from code must close the sheet as well; it goes only after some turns of
    // the event loop.
    screen->setShowingContinuityHelp(false);
    ASSERT_TRUE(spinUntil([&] { return screen->continuityHelpSheet() == nullptr; }));
}

TEST_F(ContinuityHelpOnTheTabTest, TheChipsConnectOfferOpensTheSheetAndLookAgainRescans) {
    list({liveTestCamera("a", "Alpha Cam"), liveTestCamera("b", "Beta Cam")});
    CameraSourceToggle* chip = screen->sourceToggle();
    // Two cameras give the chip its menu form. This is an ASSERT because the steps below read the
    // popover that the menu opens.
    ASSERT_EQ(chip->form(), CameraSourceToggle::Form::menu);
    chip->setShowing(true);
    const auto buttons = chip->popover()->content()->findChildren<QAbstractButton*>();
    // The offer is expected as the last button, after the others in the popover, and the text is
    // checked before it is clicked.
    ASSERT_EQ(buttons.back()->text(), "Connect an iPhone");
    buttons.back()->click();
    EXPECT_TRUE(screen->showingContinuityHelp());
    ASSERT_TRUE(screen->continuityHelpSheet());

    QSignalSpy status(capture.get(), &CaptureCore::statusChanged);
    screen->continuityHelpSheet()->lookAgainButton()->click();
    EXPECT_FALSE(screen->showingContinuityHelp());
    // Until this click the test has listed cameras but started none, so a running status can only
    // follow from Look again.
    ASSERT_TRUE(spinUntil([&] { return capture->status().isRunning(); })) << "the rescan starts the camera";
    EXPECT_GE(status.count(), 1);
}

}  // namespace
