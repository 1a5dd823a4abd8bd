/*
 * Holds an UpdateSheet against an UpdateCheck and tests both directions between them. States
 * pushed in with setInstall must show in the sheet's status line, dots and primary button, while
 * clicks and keys on the sheet must reach the checker and the preferences. The checker, the
 * preferences and the offered release belong to the fixture, which is made anew for each test, so
 * a skipped version or a started run does not leak into the next one. The kept-file test needs no
 * sheet and asks the static name check directly.
 */
#include "update_sheet_fixture.h"

#include "support/widget_pictures.h"
#include "ui/painting/palette.h"
#include "ui/controls/thinking_dots.h"
#include "updates/sheets/update_notes_box.h"
#include "updates/sheets/update_sheet.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

using State = UpdateInstallState;
using Tone = UpdateSheet::Tone;

// A failed state's message becomes the status line word for word, so this one string is both the
// input and the expected text.
const QString kNoPackage = QStringLiteral("This release has no package for this computer.");

class UpdateSheetTest : public UpdateSheetFixture {
protected:
    // The base fixture's members are made before the sheet and destroyed after it. SetUp runs
    // later still, so the sheet is built before the checker has been given the offer.
    UpdateSheet sheet{updates, offered};
};

// One install state and what the sheet must make of it. `busy` means the thinking dots are shown,
// which only the downloading row expects; `tone` is compared with what statusFor returns, not with
// a painted colour.
struct OfferRow {
    State state;
    QString status;  // empty: no status line
    Tone tone;
    bool busy;
    QString primary;
    bool enabled;
};

TEST_F(UpdateSheetTest, EachInstallStateHasItsStatusLineAndPrimaryButton) {
    const std::vector<OfferRow> rows{
        {State::idle(), {}, Tone::quiet, false, QStringLiteral("Install Update"), true},
        {State::downloading(0), QStringLiteral("Downloading…"), Tone::quiet, true, QStringLiteral("Install Update"), false},
        {State::verifying(), QStringLiteral("Verifying the download…"), Tone::quiet, false, QStringLiteral("Install Update"),
         false},
        {State::ready(), QStringLiteral("Ready — the update installs when Orlune quits."), Tone::accent, false,
         QStringLiteral("Install Update"), false},
        {State::manual(), QStringLiteral("Downloaded and checked. Install it by hand to finish."), Tone::accent, false,
         QStringLiteral("Show Me"), true},
        {State::failed(kNoPackage), kNoPackage, Tone::failure, false, QStringLiteral("Try Again"), true},
    };
    for (const OfferRow& row : rows) {
        // No event loop runs between this call and the checks, so the sheet must have caught up by
        // the time setInstall returns.
        updates.setInstall(row.state);
        // Four rows share the title "Install Update", so the status text is added to tell them
        // apart in a failure message.
        const QString name = row.primary + QLatin1Char('/') + row.status;
        QLabel* status = sheet.statusLabel();
        // The sheet is not shown in this test, so isVisible() would be false throughout;
        // isVisibleTo asks whether the label would appear if the sheet did.
        EXPECT_EQ(status->isVisibleTo(&sheet), !row.status.isEmpty()) << name.toStdString();
        EXPECT_EQ(status->text(), row.status);
        EXPECT_EQ(sheet.findChild<ThinkingDots*>()->isVisibleTo(&sheet), row.busy) << name.toStdString();
        EXPECT_EQ(UpdateSheet::statusFor(row.state).tone, row.tone) << name.toStdString();
        EXPECT_EQ(sheet.primaryButton()->text(), row.primary);
        EXPECT_EQ(sheet.primaryButton()->isEnabled(), row.enabled) << name.toStdString();
    }
    updates.setInstall(State::failed(kNoPackage));
    // The table compares tones by name; this ties the failure tone to the colour the label really
    // paints with.
    EXPECT_EQ(sheet.statusLabel()->palette().color(QPalette::WindowText), Palette::recording());
}

TEST_F(UpdateSheetTest, TheHeaderNamesBothVersionsAndTheNotesBoxHasItsHeight) {
    sheet.show();
    EXPECT_EQ(sheet.width(), UpdateSheet::kWidth);
    EXPECT_EQ(sheet.notes()->height(), UpdateNotesBox::kHeight);
    bool named = false;
    for (const QLabel* label : sheet.findChildren<QLabel*>()) {
        // The whole sentence must match in some label, wherever it sits in the layout: 2.0 comes
        // from the offered release and 1.0 from the fixture's version hook.
        named |= label->text() == QStringLiteral(
                                      "Orlune 2.0 is now available — you have 1.0. Would you like to install it now?");
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(keepWidgetPicture(sheet, QStringLiteral("updates"), QStringLiteral("offer-idle.png")));
}

TEST_F(UpdateSheetTest, ReturnAndClicksDoNothingWhileTheButtonIsOff) {
    sheet.show();
    // This spy outlives the loop, so its zero covers the presses made in the earlier states too.
    QSignalSpy pressed(sheet.primaryButton(), &CapsuleButton::clicked);
    for (const State& state : {State::downloading(0), State::verifying(), State::ready()}) {
        updates.setInstall(state);
        // Made after setInstall on purpose: the change that call announces must not count as one
        // caused by the key or the click.
        QSignalSpy changes(&updates, &UpdateCheck::installChanged);
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
        EXPECT_EQ(pressed.count(), 0);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_TRUE(sheet.isVisible());
    }
}

TEST_F(UpdateSheetTest, ReturnPressesTryAgainAfterAFailure) {
    updates.setInstall(State::failed(kNoPackage));
    sheet.show();
    EXPECT_TRUE(keepWidgetPicture(sheet, QStringLiteral("updates"), QStringLiteral("offer-failed.png")));
    QSignalSpy pressed(sheet.primaryButton(), &CapsuleButton::clicked);
    // The key goes to the sheet, not to the button, so the sheet itself has to pass Return on, and
    // exactly once.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(UpdateSheetTest, EscapeLeavesTheChoiceOpen) {
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // Escape counts as no answer: the sheet stays up and the offer is not withdrawn, unlike after
    // Skip or Remind Me Later.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(updates.available().has_value());
}

TEST_F(UpdateSheetTest, SkipStoresTheVersionAndBothSecondaryChoicesWithdrawTheOffer) {
    // Stored first so the later checks can show that neither choice clears the record of which
    // version was offered.
    preferences.setOfferedVersion(QStringLiteral("2.0"));
    sheet.show();
    QTest::mouseClick(sheet.skipButton(), Qt::LeftButton);
    EXPECT_EQ(preferences.skippedVersion(), QStringLiteral("2.0"));
    EXPECT_FALSE(updates.available().has_value());
    EXPECT_EQ(preferences.offeredVersion(), QStringLiteral("2.0"));
    EXPECT_FALSE(sheet.isVisible());

    // Undoes what Skip did, the stored version and the withdrawn offer, so that the second half
    // can show Remind Me Later stores no skip of its own.
    preferences.setSkippedVersion(QString());
    updates.setAvailable(offered);
    UpdateSheet later(updates, offered);
    later.show();
    QTest::mouseClick(later.remindButton(), Qt::LeftButton);
    EXPECT_TRUE(preferences.skippedVersion().isEmpty());
    EXPECT_FALSE(updates.available().has_value());
    EXPECT_EQ(preferences.offeredVersion(), QStringLiteral("2.0"));
    EXPECT_FALSE(later.isVisible());
}

TEST_F(UpdateSheetTest, InstallStartsARunAndTheSheetFollowsIt) {
    QSignalSpy changes(&updates, &UpdateCheck::installChanged);
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    // At least one, since a run may pass through several states within the click. Where it ends is
    // left open: the fixture's release has nothing beyond its version and notes, so the checks
    // below only compare the sheet with whatever state was reached.
    ASSERT_GE(changes.count(), 1) << "the run moved the install on";
    EXPECT_NE(updates.install().kind(), State::Kind::idle);
    EXPECT_EQ(sheet.primaryButton()->text(), UpdateSheet::primaryTitleFor(updates.install()));
}

TEST_F(UpdateSheetTest, ShowMeWithNothingKeptStartsARun) {
    // The precondition of the case: with a kept package of this version, Show Me would reveal it
    // and the state would stay manual.
    ASSERT_FALSE(updates.downloadStore().has_value());
    updates.setInstall(State::manual());
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    EXPECT_NE(updates.install().kind(), State::Kind::manual);
}

TEST(UpdateSheetKeptFile, BelongsToTheOfferOnlyByItsVersion) {
    QTemporaryDir folder;
    // Creates an empty file and returns its path, because keptFileIsFor also wants the file to
    // exist; the name alone is not enough.
    const auto kept = [&folder](const QString& name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    };
    EXPECT_TRUE(UpdateSheet::keptFileIsFor(kept(QStringLiteral("Tamsel-2.0-linux-x86_64.tar.gz")), QStringLiteral("2.0")));
    EXPECT_FALSE(UpdateSheet::keptFileIsFor(kept(QStringLiteral("Tamsel-1.9-linux-x86_64.tar.gz")), QStringLiteral("2.0")));
    // "Tamsel-2.0.1" begins with "Tamsel-2.0", so a plain prefix comparison would wrongly take
    // this package for the offered one.
    EXPECT_FALSE(UpdateSheet::keptFileIsFor(kept(QStringLiteral("Tamsel-2.0.1-linux-x86_64.tar.gz")), QStringLiteral("2.0")));
    // The path is only put together here, without `kept`, so no file stands behind it.
    EXPECT_FALSE(UpdateSheet::keptFileIsFor(folder.filePath(QStringLiteral("Tamsel-2.0-linux-arm64.tar.gz")),
                                            QStringLiteral("2.0")))
        << "a file no longer there is not kept";
}

TEST_F(UpdateSheetTest, ALongFailureWrapsWithinTheSheet) {
    // The sentence with its space has 21 characters, so 30 copies make 630, cut to 600: 28 whole
    // sentences and then "The download".
    const QString message = QStringLiteral("The download failed. ").repeated(30).left(600);
    updates.setInstall(State::failed(message));
    sheet.show();
    // Lets the pending layout work run, so the geometry read below is that of the wrapped text.
    QCoreApplication::processEvents();
    const QLabel* status = sheet.statusLabel();
    EXPECT_EQ(sheet.width(), UpdateSheet::kWidth);
    EXPECT_LE(status->geometry().right(), UpdateSheet::kWidth - 20);
    // A label that cut the text or kept it on one line would be about one line high; more than
    // four line heights shows that it wrapped and grew.
    EXPECT_GT(status->height(), 4 * status->fontMetrics().lineSpacing()) << "every line shown, none cut";
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Try Again"));
}

}  // namespace
