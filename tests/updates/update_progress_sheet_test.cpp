#include "update_sheet_fixture.h"

#include "support/fakes/fake_file_manager.h"
#include "support/quiet_period.h"
#include "support/widget_pictures.h"
#include "updates/sheets/update_progress_bar.h"
#include "updates/sheets/update_progress_sheet.h"
#include "updates/sheets/update_sheet.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

using State = UpdateInstallState;
using namespace std::chrono_literals;

const QString kDamaged = QStringLiteral("The download could not be verified, so it was deleted.");

class UpdateProgressSheetTest : public UpdateSheetFixture {
protected:
    UpdateProgressSheet sheet{updates, offered};
};

struct StageRow {
    State state;
    QString heading;
    double bar;
    QStringList controls;  // left to right
    bool returnPresses;    // the last control is the default
};

QStringList shownControls(const UpdateProgressSheet& sheet) {
    QStringList titles;
    for (const CapsuleButton* button : {sheet.secondaryButton(), sheet.primaryButton()}) {
        if (button->isVisibleTo(&sheet)) titles.append(button->text());
    }
    return titles;
}

TEST_F(UpdateProgressSheetTest, EachInstallStateHasItsHeadingBarAndControls) {
    const std::vector<StageRow> rows{
        {State::downloading(0), QStringLiteral("Downloading update…"), 0.15, {QStringLiteral("Cancel")}, false},
        {State::downloading(0.5), QStringLiteral("Downloading update…"), 0.5, {QStringLiteral("Cancel")}, false},
        {State::idle(), QStringLiteral("Preparing…"), 0.05, {QStringLiteral("Cancel")}, false},
        {State::verifying(), QStringLiteral("Verifying…"), 0.75, {QStringLiteral("Cancel")}, false},
        {State::ready(), QStringLiteral("Ready to Install"), 1.0,
         {QStringLiteral("Later"), QStringLiteral("Install and Relaunch")}, true},
        {State::manual(), QStringLiteral("Downloaded"), 1.0, {QStringLiteral("Close"), QStringLiteral("Show in Folder")},
         false},
        {State::failed(kDamaged), QStringLiteral("Update failed"), 1.0,
         {QStringLiteral("Close"), QStringLiteral("Try Again")}, false},
    };
    for (const StageRow& row : rows) {
        updates.setInstall(row.state);
        EXPECT_EQ(sheet.heading()->text(), row.heading);
        EXPECT_DOUBLE_EQ(sheet.bar()->value(), row.bar) << row.heading.toStdString();
        EXPECT_EQ(shownControls(sheet), row.controls) << row.heading.toStdString();
        EXPECT_EQ(sheet.defaultButton() == sheet.primaryButton(), row.returnPresses) << row.heading.toStdString();
        const bool failed = row.state.kind() == State::Kind::failed;
        EXPECT_EQ(sheet.failureMessage()->isVisibleTo(&sheet), failed);
        EXPECT_EQ(sheet.failureMessage()->text(), failed ? kDamaged : QString());
    }
}

TEST_F(UpdateProgressSheetTest, PicturesOfItsStages) {
    sheet.show();
    const std::vector<std::pair<State, QString>> stages{{State::downloading(0), QStringLiteral("progress-downloading.png")},
                                                        {State::ready(), QStringLiteral("progress-ready.png")},
                                                        {State::failed(kDamaged), QStringLiteral("progress-failed.png")}};
    for (const auto& [state, name] : stages) {
        updates.setInstall(state);
        EXPECT_EQ(sheet.width(), UpdateProgressSheet::kWidth);
        EXPECT_TRUE(keepWidgetPicture(sheet, QStringLiteral("updates"), name));
    }
}

TEST_F(UpdateProgressSheetTest, CancelStopsTheRunAndCloses) {
    updates.setInstall(State::downloading(0));
    sheet.show();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    EXPECT_EQ(updates.install(), State::idle());
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(UpdateProgressSheetTest, LaterAndCloseLeaveTheInstallAsItIs) {
    for (const State& state : {State::ready(), State::manual(), State::failed(kDamaged)}) {
        updates.setInstall(state);
        sheet.show();
        QTest::mouseClick(sheet.secondaryButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(updates.install(), state);
    }
    UpdateSheet offer(updates, offered);
    EXPECT_EQ(offer.statusLabel()->text(), kDamaged);
    EXPECT_EQ(offer.primaryButton()->text(), QStringLiteral("Try Again"));
}

TEST_F(UpdateProgressSheetTest, TryAgainStartsARunAndTheSheetStays) {
    updates.setInstall(State::failed(QStringLiteral("Could not download: the connection was lost.")));
    sheet.show();
    QSignalSpy changes(&updates, &UpdateCheck::installChanged);
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(UpdateProgressSheetTest, EscapeAndReturnOutsideReadyDoNothing) {
    updates.setInstall(State::failed(kDamaged));
    sheet.show();
    QSignalSpy changes(&updates, &UpdateCheck::installChanged);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(UpdateProgressSheetTest, ShowInFolderWithNothingKeptAsksNoOneAndStays) {
    const ScopedTimeScale realTime(1.0);
    FileManagerOnItsOwnThread fileManager;
    if (!fileManager.registered()) GTEST_SKIP() << "a file manager already runs on this bus";
    OpenedUrls opened;
    ASSERT_FALSE(updates.downloadStore().has_value());
    updates.setInstall(State::manual());
    sheet.show();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(nothingHappensWithin(300ms, [&] { return !fileManager.manager().calls().isEmpty() || !opened.urls.isEmpty(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(updates.install(), State::manual());
}

TEST_F(UpdateProgressSheetTest, ALongFailureWrapsWithinTheSheet) {
    updates.setInstall(State::failed(QStringLiteral("The package could not be unpacked. ").repeated(20).left(600)));
    sheet.show();
    QCoreApplication::processEvents();
    const QLabel* message = sheet.failureMessage();
    EXPECT_EQ(sheet.width(), UpdateProgressSheet::kWidth);
    EXPECT_LE(message->mapTo(&sheet, QPoint(message->width(), 0)).x(), UpdateProgressSheet::kWidth - 20);
    EXPECT_GT(message->height(), 4 * message->fontMetrics().lineSpacing());
}

}  // namespace
