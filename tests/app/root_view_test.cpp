/*
 * Drives a shown RootView through the models it was built on and checks the tab, sheets, badge and
 * overlays it presents in answer. A test posts a command or changes update state or a preference,
 * then reads the outcome from the view; where that may take time, it polls until a limit. The
 * fixture starts from an onboarded profile on the camera tab with a time scale of zero. Stored
 * preferences are checked beside the view, because they decide what a later view or a later update
 * check shows.
 */
#include "app/orlune_commands.h"
#include "app/root_view.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/orlune_screen.h"
#include "core/app_commands.h"
#include "core/time_scale.h"
#include "shell_models.h"
#include "support/hand_edited_setting.h"
#include "support/log_record.h"
#include "support/spin_until.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Sheet = RootView::Sheet;
using Tab = RootView::Tab;

// Builds a fresh view over fresh models for each test. Member order matters: the view is declared
// after the models it uses and so goes before them, and the time scale outlasts both.
class RootViewTest : public ::testing::Test {
protected:
    // The profile is marked as onboarded before the view is built, so a test that needs the
    // introduction asks for it with tamselReplayOnboarding.
    void SetUp() override {
        models_.preferences.setHasOnboarded(true);
        view_ = std::make_unique<RootView>(models_.rootViewModels(), Tab::camera);
        view_->resize(1020, 800);
        view_->show();
    }

    // The view goes first, while the models are still whole. A test may already have reset it,
    // which is harmless here.
    void TearDown() override { view_.reset(); }

    // Only the version differs between the releases in these tests; the remaining fields are
    // placeholders.
    UpdateRelease release(const QString& version) { return {version, QStringLiteral("notes"), {}, {}, {}}; }

    ScopedTimeScale instant_{0};
    ShellModels models_;
    std::unique_ptr<RootView> view_;
};

// The check receives both the view and the models, since some commands show on screen and others
// only change a model.
struct CommandRow {
    AppNotification command;
    std::function<bool(const RootView&, ShellModels&)> holds;
    const char* expectation;
};

TEST_F(RootViewTest, CommandsOpenSheetsAndTabs) {
    const std::vector<CommandRow> rows{
        {AppNotification::tamselOpenSettings, [](const RootView& v, ShellModels&) { return v.tab() == Tab::settings; },
         "settings tab"},
        {AppNotification::tamselReportIssue, [](const RootView& v, ShellModels&) { return v.isShowing(Sheet::feedback); },
         "problem report sheet"},
        {AppNotification::tamselShowShortcuts,
         [](const RootView& v, ShellModels&) { return v.isShowing(Sheet::shortcuts); }, "shortcuts sheet"},
        {AppNotification::tamselReplayOnboarding,
         [](const RootView& v, ShellModels& m) { return !m.preferences.hasOnboarded() && v.onboarding(); },
         "introduction again"},
        {AppNotification::orluneCheckForUpdates,
         [](const RootView&, ShellModels& m) {
             // The check must count as asked for by the user, and it must also forget the skipped
             // version set before the loop.
             return m.updates.wasExplicitCheck() && m.preferences.skippedVersion().isEmpty();
         },
         "user-asked update check"},
    };
    // Without a skipped version to begin with, the last row could not tell a cleared one from one
    // that was never set.
    models_.preferences.setSkippedVersion(QStringLiteral("9.9"));
    // The rows share one view and run in order, and nothing closes a sheet between them. Each
    // check follows its post directly, so a command has to take effect before post returns.
    for (const CommandRow& row : rows) {
        models_.commands.post(row.command);
        EXPECT_TRUE(row.holds(*view_, models_)) << row.expectation;
    }
}

TEST_F(RootViewTest, MenuItemsReachTheRootView) {
    QMenuBar bar;
    // Both reveal callbacks return an already finished future, so no file manager is opened.
    OrluneCommands menu(models_.state, models_.coordinator, models_.capture, models_.gallery, models_.updates,
                        models_.commands, models_.menuActions, {[](const QString&) { return QtFuture::makeReadyFuture(FileManagerReveal::Shown{}); }, [](const QString&) { return QtFuture::makeReadyFuture(FileManagerReveal::Shown{}); }});
    menu.populate(&bar);
    // Finds an item by its menu and title. The menu's title is compared without its '&' mnemonic
    // marks, the item's title exactly; the result is null when nothing matches.
    const auto item = [&bar](const QString& menu, const QString& title) -> QAction* {
        for (QAction* top : bar.actions()) {
            if (top->text().remove(QLatin1Char('&')) != menu) continue;
            for (QAction* action : top->menu()->actions()) {
                if (action->text() == title) return action;
            }
        }
        return nullptr;
    };
    item(QStringLiteral("Orlune"), QStringLiteral("Settings…"))->trigger();
    EXPECT_EQ(view_->tab(), Tab::settings);
    item(QStringLiteral("Help"), QStringLiteral("Keyboard Shortcuts"))->trigger();
    EXPECT_TRUE(view_->isShowing(Sheet::shortcuts));
    item(QStringLiteral("Help"), QStringLiteral("Report an Issue…"))->trigger();
    EXPECT_TRUE(view_->isShowing(Sheet::feedback));
}

// What's New always answers: the notes when some are known, else a sheet
// that says none are.
TEST_F(RootViewTest, WhatsNewShowsTheNotesOrSaysThereAreNone) {
    // The row without notes must come first: the notes set by the second row are not taken back.
    const struct {
        const char* what;
        std::optional<QString> notes;
        QString subtitle;
        bool notesArea;
    } table[] = {
        {"no notes", std::nullopt, QStringLiteral("No release notes are known for this version."), false},
        {"notes", QStringLiteral("Faster shutter."), QStringLiteral("Here is what changed."), true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        if (row.notes) models_.updates.setInstalledNotes(*row.notes);
        models_.commands.post(AppNotification::tamselShowWhatsNew);
        QTRY_VERIFY_WITH_TIMEOUT(view_->isShowing(Sheet::whatsNew), 30000);
        QDialog* sheet = view_->sheet(Sheet::whatsNew);
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("notesSubtitle"))->text(), row.subtitle);
        // isVisibleTo asks whether the area would show if the sheet did, so the answer does not
        // depend on the sheet's own state on screen.
        EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("notesArea"))->isVisibleTo(sheet), row.notesArea);
        sheet->accept();
        EXPECT_FALSE(view_->isShowing(Sheet::whatsNew));
    }
}

TEST_F(RootViewTest, ClosingASheetClearsItsFlag) {
    models_.commands.post(AppNotification::tamselShowShortcuts);
    ASSERT_TRUE(view_->isShowing(Sheet::shortcuts));
    view_->sheet(Sheet::shortcuts)->accept();  // its Done button: nothing else closes it
    EXPECT_FALSE(view_->isShowing(Sheet::shortcuts));
    // Asking again after the close shows that the cleared flag lets the same sheet open a second
    // time.
    models_.commands.post(AppNotification::tamselShowShortcuts);
    EXPECT_TRUE(view_->isShowing(Sheet::shortcuts));
}

TEST_F(RootViewTest, OnlyTheSelectedTabHasAScreenAndTheChoiceIsStored) {
    // The guarded pointer turns null when the old screen is deleted. That may happen after setTab
    // returns, hence the wait further down.
    QPointer<QWidget> camera = view_->tabScreen();
    view_->setTab(Tab::gallery);
    EXPECT_EQ(view_->tabScreen()->objectName(), QStringLiteral("galleryScreen"));
    EXPECT_EQ(models_.preferences.lastTab(), NavTab::gallery);
    QTRY_VERIFY_WITH_TIMEOUT(camera.isNull(), 30000);
    view_->setTab(Tab::screen);
    EXPECT_EQ(view_->tabScreen()->objectName(), QStringLiteral("screenScreen"));
    EXPECT_EQ(models_.preferences.lastTab(), NavTab::screen);
}

TEST_F(RootViewTest, TheCameraTabsLibraryButtonOpensTheGalleryForNextTime) {
    auto* camera = qobject_cast<OrluneScreen*>(view_->tabScreen());
    ASSERT_NE(camera, nullptr);
    Q_EMIT camera->bottomBand()->showLibraryRequested();
    EXPECT_EQ(view_->tab(), Tab::gallery);
    // The test does not switch restoreLastTab on itself. The result needs it on, because
    // initialTab falls back to the camera when it is off.
    EXPECT_EQ(RootView::initialTab(models_.preferences), Tab::gallery);
}

TEST_F(RootViewTest, InsetsFollowThePlacement) {
    struct Row {
        const char* placement;
        Tab tab;
        QPoint screenOrigin;
    };
    // Settings starts 56 down with the bar at the top or the bottom, and the gallery 86 to the
    // right of a side bar. The camera stays at the origin in both of its rows, so it runs beneath
    // the navigation.
    const std::vector<Row> rows{
        {"side", Tab::camera, {0, 0}},   {"side", Tab::gallery, {86, 0}}, {"top", Tab::settings, {0, 56}},
        {"bottom", Tab::settings, {0, 56}}, {"top", Tab::camera, {0, 0}},
    };
    for (const Row& row : rows) {
        // Stored as text, as a hand edit could leave it, and announced as the store would.
        editSettingByHand(QStringLiteral("navigationPlacement"), QString::fromLatin1(row.placement));
        Q_EMIT models_.preferences.navigationPlacementChanged(models_.preferences.navigationPlacement());
        // The tab is set after the placement is announced, and the geometry is read at once,
        // without a turn of the event loop.
        view_->setTab(row.tab);
        EXPECT_EQ(view_->tabScreen()->geometry().topLeft(), row.screenOrigin) << row.placement;
        EXPECT_EQ(view_->isSidePlacement(), QLatin1String(row.placement) == QLatin1String("side"));
    }
}

TEST(RootViewInitialTab, FollowsTheStoredTabOnlyWhenAsked) {
    // A fixed answer stands in for the desktop's colour scheme, which has no bearing on the tab.
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    struct Row {
        bool restore;
        Tab stored;
        Tab expected;
    };
    // The first two rows differ only in the restore flag: a stored gallery is followed when it is
    // on and gives way to the camera when it is off.
    for (const Row& row : {Row{true, Tab::gallery, Tab::gallery}, Row{false, Tab::gallery, Tab::camera},
                           Row{true, Tab::settings, Tab::settings}}) {
        preferences.setRestoreLastTab(row.restore);
        preferences.setLastTab(row.stored);
        EXPECT_EQ(RootView::initialTab(preferences), row.expected) << static_cast<int>(row.stored);
    }
}

// ---- Update prompts ----

TEST_F(RootViewTest, AnAutomaticCheckOffersAVersionOnce) {
    models_.updates.setAvailable(release(QStringLiteral("2.0")));
    EXPECT_TRUE(view_->isShowing(Sheet::updateOffer));
    // This stored version is the memory of the offer; the same version announced again below stays
    // silent.
    EXPECT_EQ(models_.preferences.offeredVersion(), QStringLiteral("2.0"));

    models_.updates.setAvailable(std::nullopt);  // "Remind Me Later"
    EXPECT_FALSE(view_->isShowing(Sheet::updateOffer));
    models_.updates.setAvailable(release(QStringLiteral("2.0")));
    EXPECT_FALSE(view_->isShowing(Sheet::updateOffer));

    // Back to no release, so that the third announcement differs from the silent second one only
    // in being asked for by the user.
    models_.updates.setAvailable(std::nullopt);
    models_.updates.setWasExplicitCheck(true);
    models_.updates.setAvailable(release(QStringLiteral("2.0")));
    EXPECT_TRUE(view_->isShowing(Sheet::updateOffer));
}

TEST_F(RootViewTest, ACheckAskedForOffersAReleaseAlreadyKnown) {
    models_.updates.setAvailable(release(QStringLiteral("2.0")));
    ASSERT_TRUE(view_->isShowing(Sheet::updateOffer));
    auto* offer = view_->findChild<QDialog*>();
    ASSERT_NE(offer, nullptr);
    // Closing the sheet this way leaves the release available in the model, unlike the reminder
    // choice, which clears it.
    offer->close();  // as the window's own close button does
    ASSERT_FALSE(view_->isShowing(Sheet::updateOffer));

    // The known release has not changed, so this separate signal is what brings the offer back.
    Q_EMIT models_.updates.releaseFoundOnRequest(release(QStringLiteral("2.0")));
    EXPECT_TRUE(view_->isShowing(Sheet::updateOffer));

    // An install under way takes precedence: the same signal that reopened the offer above must
    // now leave the progress sheet alone.
    models_.updates.setInstall(UpdateInstallState::verifying());
    ASSERT_TRUE(view_->isShowing(Sheet::updateProgress));
    Q_EMIT models_.updates.releaseFoundOnRequest(release(QStringLiteral("2.0")));
    EXPECT_FALSE(view_->isShowing(Sheet::updateOffer)) << "the download in progress stays in front";
}

TEST_F(RootViewTest, InstallProgressReplacesTheOffer) {
    models_.updates.setAvailable(release(QStringLiteral("2.0")));
    ASSERT_TRUE(view_->isShowing(Sheet::updateOffer));

    models_.updates.setInstall(UpdateInstallState::verifying());
    EXPECT_FALSE(view_->isShowing(Sheet::updateOffer));
    EXPECT_TRUE(view_->isShowing(Sheet::updateProgress));

    // A failure keeps the progress sheet open, so its message can be read; the return to idle is
    // what closes it.
    models_.updates.setInstall(UpdateInstallState::failed(QStringLiteral("The download was damaged.")));
    EXPECT_TRUE(view_->isShowing(Sheet::updateProgress));

    models_.updates.setInstall(UpdateInstallState::idle());
    EXPECT_FALSE(view_->isShowing(Sheet::updateProgress));
}

TEST_F(RootViewTest, APendingReleaseIsOfferedWhenAViewAppears) {
    // The fixture's view is removed first, so the release becomes available while no view is there
    // to offer it.
    view_.reset();
    models_.updates.setAvailable(release(QStringLiteral("3.1")));
    RootView view(models_.rootViewModels(), Tab::camera);
    // Building the view is not enough: the offer and the note of its version come when the view is
    // shown.
    EXPECT_FALSE(view.isShowing(Sheet::updateOffer));
    view.show();
    EXPECT_TRUE(view.isShowing(Sheet::updateOffer));
    EXPECT_EQ(models_.preferences.offeredVersion(), QStringLiteral("3.1"));
}

TEST_F(RootViewTest, BadgesShowAfterChecksAndResetWhenTheirTimeIsUp) {
    UpdateCheck& updates = models_.updates;
    updates.setLastError(QStringLiteral("The release feed could not be reached."));
    EXPECT_EQ(view_->badge(), RootView::Badge::none) << "an automatic check's error shows nothing";

    // The error from the automatic check is still set here, so both states hold at once and the
    // badge has to choose.
    updates.setUpToDate(true);
    EXPECT_EQ(view_->badge(), RootView::Badge::upToDate) << "up to date wins over an error";
    QTRY_COMPARE_WITH_TIMEOUT(view_->badge(), RootView::Badge::none, 30000);
    // When the badge's time is up, the model's flags are cleared too, including the error that was
    // hidden behind the up-to-date badge.
    EXPECT_FALSE(updates.upToDate());
    EXPECT_FALSE(updates.lastError().has_value());

    // The flag is set before the error, so the same message that showed nothing at the start now
    // counts as an answer to the user.
    updates.setWasExplicitCheck(true);
    updates.setLastError(QStringLiteral("The release feed could not be reached."));
    EXPECT_EQ(view_->badge(), RootView::Badge::problem);
    QTRY_COMPARE_WITH_TIMEOUT(view_->badge(), RootView::Badge::none, 30000);
    EXPECT_FALSE(updates.wasExplicitCheck());
}

// ---- Overlays ----

TEST_F(RootViewTest, FinishingTheIntroductionRenamesTheProfileOnlyWithAName) {
    const QString original = models_.profiles.current()->name;
    models_.commands.post(AppNotification::tamselReplayOnboarding);
    ASSERT_NE(view_->onboarding(), nullptr);
    // A name of nothing but spaces counts as no name: the introduction still completes, but the
    // profile keeps the one it had.
    view_->onboarding()->nameField()->setText(QStringLiteral("   "));
    view_->onboarding()->finish();
    EXPECT_TRUE(models_.preferences.hasOnboarded());
    EXPECT_EQ(models_.profiles.current()->name, original);
    EXPECT_EQ(view_->onboarding(), nullptr);

    models_.commands.post(AppNotification::tamselReplayOnboarding);
    // Surrounding white space is dropped, the line break included, so the profile is stored as
    // "Ada".
    view_->onboarding()->nameField()->setText(QStringLiteral("  Ada \n"));
    view_->onboarding()->finish();
    EXPECT_EQ(models_.profiles.current()->name, QStringLiteral("Ada"));
}

// The introduction fades in and out through an effect on the whole sheet;
// nothing inside it may bring an effect of its own, which Qt cannot paint
// inside another (it says so, and the nested part is drawn wrongly).
TEST_F(RootViewTest, TheIntroductionFadesInAndOutWithoutPaintingTrouble) {
    // Overrides the fixture's zero scale for this test, as the fades need real time to be painted.
    ScopedTimeScale slowed(1);
    // Starts recording before the introduction opens, so messages from the first painting are
    // caught as well.
    LogRecord log;
    models_.commands.post(AppNotification::tamselReplayOnboarding);
    ASSERT_NE(view_->onboarding(), nullptr);
    // Guarded, because the sheet deletes itself after its fade out; the pointer turning null marks
    // the end of that fade.
    const QPointer<Onboarding> sheet(view_->onboarding());
    // Painted while it fades in, then while it fades out.
    ASSERT_TRUE(spinUntil([&] { return sheet->graphicsEffect() == nullptr; }));
    // Reached once the sheet has no graphics effect left, which means the fade in is over.
    sheet->finish();
    ASSERT_TRUE(spinUntil([&] { return sheet.isNull(); }));
    // The search is case-sensitive, so both spellings are looked for.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QLatin1String("Painter")) || line.contains(QLatin1String("painter")))
            << line.toStdString();
}

TEST_F(RootViewTest, TheThankYouToastDismissesItself) {
    view_->setShowingThanks(true);
    ASSERT_TRUE(view_->isShowingThanks());
    EXPECT_EQ(view_->toast()->geometry().top(), RootView::kToastTop);
    // Nothing here dismisses the toast; it has to go by its own timer within the limit.
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isShowingThanks(), 30000);
}

}  // namespace
