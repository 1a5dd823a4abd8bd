// The About tab: the General card with the update rows over a real update
// check, its footnote, the facts about this copy and the product card.
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/profile_store.h"
#include "settings/about_section.h"
#include "settings/general_section.h"
#include "settings/product_section.h"
#include "settings/settings_row.h"
#include "settings_tab_rig.h"
#include "support/net/loopback_http_server.h"
#include "support/spin_until.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// The tests change the models and read the rows back, or press the rows and read the models, so
// both directions are covered. The screen is built on first need, which lets a test prepare its
// models beforehand.
class AboutTabTest : public SettingsTabRig {
protected:
    // Builds the About screen on the first call and finds the section again on later ones. What a
    // test sets before that call must be picked up during construction, what it sets after it
    // through change signals.
    GeneralSection& general() {
        if (!screen_) screen(SettingsTab::about);
        return *find<GeneralSection>(QStringLiteral("generalSection"));
    }
    // Hidden rows are left out, so a comparison with this list checks which rows show, their order
    // and their wording at once.
    QStringList titles() {
        QStringList shown;
        for (const SettingsRow* row : general().visibleRows()) shown << row->title();
        return shown;
    }
    static UpdateCheck::Release release(const QString& version) {
        return {version, QStringLiteral("Notes"), QUrl(QStringLiteral("https://example.org/releases/") + version),
                QUrl(QStringLiteral("https://example.org/a.tar.gz")), QUrl(QStringLiteral("https://example.org/a.sig"))};
    }
    void press(SettingsRow* row) { QTest::mouseClick(row->rowButton(), Qt::LeftButton); }
};

TEST_F(AboutTabTest, TheInstallRowStandsUnderTheCheckRowOnlyWhileAReleaseIsKnown) {
    EXPECT_EQ(titles(), (QStringList{"Reopen on the last tab", "Check for updates", "Check now", "Version",
                                     "Show the introduction again"}));
    // Dividers stand between rows, so there is one fewer than the visible rows: 4 for 5, and 5
    // once the install row joins.
    EXPECT_EQ(general().visibleDividers(), 4);
    models_.updates.setAvailable(release(QStringLiteral("2.1.0")));
    EXPECT_EQ(titles(), (QStringList{"Reopen on the last tab", "Check for updates", "Check now", "Install 2.1.0",
                                     "Version", "Show the introduction again"}));
    EXPECT_EQ(general().visibleDividers(), 5);
    // Withdrawing the release has to take the row and its divider away on the open screen.
    models_.updates.setAvailable(std::nullopt);
    EXPECT_EQ(general().visibleRows().size(), 5);
}

TEST_F(AboutTabTest, TheInstallRowNamesTheStateAndActsOnlyBeforeARunAndAfterAFailure) {
    // Without a known release the install row would not show, and a press could not reach it.
    models_.updates.setAvailable(release(QStringLiteral("2.1.0")));
    using State = UpdateInstallState;
    const struct {
        State state;
        const char* title;
        bool acts;
    } cases[] = {
        {State::idle(), "Install 2.1.0", true},
        {State::downloading(0.4), "Downloading\u2026", false},
        {State::verifying(), "Verifying\u2026", false},
        {State::ready(), "Installs when Orlune quits", false},
        {State::manual(), "Downloaded \u2014 install it by hand", false},
        {State::failed(QStringLiteral("x")), "Install failed \u2014 x", true},
    };
    for (const auto& row : cases) {
        // Sets the state directly, so the row can be seen in stages that would otherwise take a
        // real download. The 0.4 of the download does not appear in the title.
        models_.updates.setInstall(row.state);
        SettingsRow* install = general().installRow();
        EXPECT_EQ(install->title(), QString::fromUtf8(row.title));
        // A run that starts leaves the state it was pressed in.
        press(install);
        // An effect is read from the state: a press that starts a run moves it away from
        // row.state, while an ignored press leaves it equal. For downloading it must still be
        // downloading(0.4) afterwards.
        EXPECT_EQ(models_.updates.install() != row.state, row.acts) << row.title;
        EXPECT_EQ(GeneralSection::installActs(row.state), row.acts) << row.title;
    }
}

TEST_F(AboutTabTest, CheckNowRunsOneCheckAndAPressDuringItOnlyRepeatsTheFirstWrites) {
    LoopbackHttpServer feed;
    ScriptedReply nothingNewer =
        ScriptedReply::json(R"({"tag_name": "0", "html_url": "https://example.org/r", "assets": []})");
    // Holding the reply keeps the check running for as long as the test needs to press a second
    // time.
    nothingNewer.hold = true;
    feed.enqueue(nothingNewer);
    models_.preferences.setReleaseFeed(feed.url(QStringLiteral("/repos/renholt/tamsel")).toString());
    // A marker: the press is expected to clear the skipped version, and that can be seen only if
    // one was set.
    models_.preferences.setSkippedVersion(QStringLiteral("9.9"));
    SettingsRow* check = general().row(QStringLiteral("Check now"));
    ASSERT_NE(check, nullptr);

    QSignalSpy upToDate(&models_.updates, &UpdateCheck::upToDateChanged);
    press(check);
    ASSERT_TRUE(feed.waitForRequests(1));
    EXPECT_EQ(check->title(), QStringLiteral("Checking\u2026"));
    // The row stays enabled during a check, so that the second press reaches its handler at all.
    EXPECT_TRUE(check->rowButton()->isEnabled());
    // Puts both values back to what they were before an explicit check. If the second press
    // repeats its writes, the skipped version is emptied and the explicit flag is true again.
    models_.preferences.setSkippedVersion(QStringLiteral("9.9"));
    models_.updates.setWasExplicitCheck(false);
    press(check);
    EXPECT_EQ(models_.preferences.skippedVersion(), QString());
    EXPECT_TRUE(models_.updates.wasExplicitCheck());

    feed.release();
    ASSERT_TRUE(spinUntil([this] { return !models_.updates.isChecking(); }, std::chrono::seconds(10)));
    EXPECT_EQ(check->title(), QStringLiteral("Check now"));
    // Two presses, one request: the second did not start another check.
    EXPECT_EQ(feed.requestCount(), 1);
    EXPECT_EQ(models_.updates.lastError(), std::nullopt);
    ASSERT_FALSE(upToDate.isEmpty());
    EXPECT_TRUE(upToDate.first().at(0).toBool()) << "the up-to-date badge shows for nothing newer";
}

TEST_F(AboutTabTest, AFailedCheckReplacesThePrivacyNoteUntilItIsCleared) {
    // The same label is kept throughout, so the test follows its text as the error comes and goes.
    // The error is appended to a fixed first sentence: "X." becomes "Could not check for updates.
    // X."
    QLabel* note = general().footnote();
    EXPECT_EQ(note->text(), GeneralSection::privacyNote());
    EXPECT_TRUE(note->text().contains(QStringLiteral("transcribe a clip or send a problem report")));
    models_.updates.setLastError(QStringLiteral("X."));
    EXPECT_EQ(note->text(), QStringLiteral("Could not check for updates. X."));
    models_.updates.setLastError(std::nullopt);
    EXPECT_EQ(note->text(), GeneralSection::privacyNote());
    EXPECT_EQ(general().row(QStringLiteral("Check for updates"))->findChild<QLabel*>(QStringLiteral("rowSubtitle"))->text(),
              QStringLiteral("At most once an hour while Orlune runs, from the public releases page"));
}

TEST_F(AboutTabTest, AFailedCheckIsToldInSentencesNotInTheNetworksWords) {
    // Nothing listens on port 1 of this machine: the connection is refused.
    models_.preferences.setReleaseFeed(QStringLiteral("http://127.0.0.1:1/repos/renholt/tamsel"));
    models_.updates.performCheck(UpdateCheck::CheckReason::scheduled);
    // Waits until the check is over, as the refusal arrives through the event loop.
    ASSERT_TRUE(spinUntil([this] { return !models_.updates.isChecking(); }, std::chrono::seconds(30)));
    // The section is built only here, after the failure, so the footnote must take the stored
    // error when it is created and not just react to a change.
    EXPECT_EQ(general().footnote()->text(),
              QStringLiteral("Could not check for updates. The connection to the update server failed (Connection refused)."));
}

TEST_F(AboutTabTest, TheSwitchesWriteTheirSettings) {
    QTest::mouseClick(general().row(QStringLiteral("Reopen on the last tab"))->switchButton(), Qt::LeftButton);
    // One click gives false, so the setting starts out on; a different default would turn this
    // check around.
    EXPECT_FALSE(models_.preferences.restoreLastTab());
    SettingsRow* updates = general().row(QStringLiteral("Check for updates"));
    QTest::mouseClick(updates->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(models_.preferences.checkForUpdates());
    // The other direction: the value is changed in the preferences, and the switch on the open
    // screen must follow without a click.
    models_.preferences.setCheckForUpdates(true);
    EXPECT_TRUE(updates->switchButton()->isChecked()) << "follows the checker";
}

TEST_F(AboutTabTest, MissingFactsReadAsADashOrNoneFound) {
    EXPECT_EQ(AboutSection::resolutionText({1920, 1080, 30, false}), QStringLiteral("1920 \u00D7 1080"));
    // A width of zero or less counts as unknown even though the height is usable, so no
    // half-filled size is shown.
    EXPECT_EQ(AboutSection::resolutionText({0, 1080, 30, false}), QStringLiteral("\u2014"));
    EXPECT_EQ(AboutSection::resolutionText({-4, 1080, 30, false}), QStringLiteral("\u2014"));
    EXPECT_EQ(AboutSection::cameraText(std::nullopt), QStringLiteral("None found"));
    CameraDevice camera;
    camera.localizedName = QStringLiteral("Desk Camera");
    EXPECT_EQ(AboutSection::cameraText(camera), QStringLiteral("Desk Camera"));
    EXPECT_EQ(AboutSection::profileText(std::nullopt), QStringLiteral("\u2014"));
    // The version belongs to the whole process and not to this fixture, so a test that reads it
    // sets it first, as the next one does.
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(GeneralSection::appVersion(), QStringLiteral("\u2014"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.3"));
    EXPECT_EQ(GeneralSection::appVersion(), QStringLiteral("2.0.3"));
}

TEST_F(AboutTabTest, TheFactsFollowTheirModels) {
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.3"));
    screen(SettingsTab::about);
    auto* about = find<AboutSection>(QStringLiteral("aboutSection"));
    EXPECT_EQ(about->row(QStringLiteral("Version"))->valueText(), QStringLiteral("2.0.3"));
    EXPECT_EQ(about->row(QStringLiteral("Camera"))->valueText(), QStringLiteral("None found"));
    EXPECT_EQ(about->row(QStringLiteral("Resolution"))->valueText(), QStringLiteral("\u2014"));
    // The screen is already open, so the row must take up the new name from the model's change.
    models_.profiles.renameCurrent(QStringLiteral("Ada"));
    EXPECT_EQ(about->row(QStringLiteral("Profile"))->valueText(), QStringLiteral("Ada"));
}

TEST_F(AboutTabTest, TheProductCardShowsOnlyForAWebAddressAndOpensItOnce) {
    // Set before the screen is built, so the card has to be visible from the start.
    models_.preferences.setProductWebsite(QStringLiteral("https://tamsel.renholt.com"));
    screen(SettingsTab::about);
    auto* product = find<ProductSection>(QStringLiteral("productSection"));
    ASSERT_TRUE(product->isVisible());
    EXPECT_EQ(product->openRow()->title(), QStringLiteral("Open tamsel.renholt.com"));
    QTest::mouseClick(product->openRow()->rowButton(), Qt::LeftButton);
    // Comparing the whole list proves that one click opens the address once and unchanged,
    // although the title shows just the host.
    EXPECT_EQ(opened_, (QList<QUrl>{QUrl(QStringLiteral("https://tamsel.renholt.com"))}));

    // A script address, a local file and an empty text each hide the card. The section is hidden
    // and not destroyed, so the same pointer serves for the checks that follow.
    for (const char* address : {"javascript:x", "file:///etc", ""}) {
        models_.preferences.setProductWebsite(QString::fromLatin1(address));
        EXPECT_FALSE(product->isVisible()) << address;
    }
    // Plain http is accepted as well and brings the card back; the title drops the path and keeps
    // "example.org".
    models_.preferences.setProductWebsite(QStringLiteral("http://example.org/orlune"));
    EXPECT_TRUE(product->isVisible());
    EXPECT_EQ(product->openRow()->title(), QStringLiteral("Open example.org"));
}

}  // namespace
