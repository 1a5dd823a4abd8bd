/*
 * Builds the application's root view over a fixture's set of models and checks what showing it
 * connects. The tests share one flow: set preferences, a profile or a scripted release feed first,
 * show the view, then emit a signal or post a command on a model and read the effect on the view
 * or on another model. Construction alone connects nothing the first test looks at, so the order
 * of preparing and showing matters. The models live in the fixture and outlast a view, which lets
 * a test drop one view and show another as a second launch.
 */
#include "app/root_view.h"
#include "app/root_view_wiring.h"
#include "core/app_commands.h"
#include "core/time_scale.h"
#include "library/widget_bridge.h"
#include "screen/capture_insight.h"
#include "screen_ui/pinned_window_controller.h"
#include "screen_ui/preview_window_controller.h"
#include "screen_ui/scrolling_capture_bar.h"
#include "screen/scrolling_capture.h"
#include "shell_models.h"
#include "support/net/loopback_http_server.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"
#include "support/fakes/fake_region_picker.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Action = Hotkeys::Action;

// Members are destroyed in reverse order: the view goes first, then the models it was built from,
// then the server the update check talks to, and the time scale last.
class RootViewWiringTest : public ::testing::Test {
protected:
    // A user who has been through the introduction, so that it does not come up over the view
    // under test.
    void SetUp() override { models_.preferences.setHasOnboarded(true); }

    // Builds the new view before the assignment destroys the old one. A test that plays a second
    // launch therefore resets view_ itself first, or two views would be alive on the same models
    // for a moment.
    RootView& showView() {
        view_ = std::make_unique<RootView>(models_.rootViewModels(), RootView::Tab::camera);
        view_->show();
        return *view_;
    }

    // The release feed on 127.0.0.1 lists the running version with `notes`
    // and names it the latest: the start-up check finds nothing newer.
    void serveNotes(const QString& notes) {
        // The feed's address is a preference, so this has to run before showView() for the
        // start-up requests to reach the loopback server.
        models_.preferences.setReleaseFeed(feed_.url(QStringLiteral("/repos/renholt/tamsel")).toString());
        const QString tag = QStringLiteral("v") + UpdateCheck::currentVersion();
        const QJsonObject running{{QStringLiteral("tag_name"), tag},
                                  {QStringLiteral("html_url"), QStringLiteral("https://example.org/") + tag},
                                  {QStringLiteral("body"), notes}};
        // Two replies, because the two questions go to different paths: the check for a newer
        // version reads releases/latest, the notes of the running version come from the list.
        feed_.setReplyFor("/repos/renholt/tamsel/releases/latest", ScriptedReply::json(QJsonDocument(running).toJson()));
        // The same release as the single element of an array, since this path answers with a list.
        // The query string is part of the key, so a changed page size would miss this reply.
        feed_.setReplyFor("/repos/renholt/tamsel/releases?per_page=30",
                          ScriptedReply::json(QJsonDocument(QJsonArray{running}).toJson()));
    }

    // Scale 0 is in force before the models and the view are built. Tests that must watch real
    // time pass put a scale of 1.0 over it for a while.
    ScopedTimeScale instant_{0};
    LoopbackHttpServer feed_;
    ShellModels models_;
    std::unique_ptr<RootView> view_;
};

TEST_F(RootViewWiringTest, NothingIsConnectedBeforeTheViewAppears) {
    view_ = std::make_unique<RootView>(models_.rootViewModels(), RootView::Tab::camera);
    EXPECT_EQ(view_->wiring().previewWindow(), nullptr);
    EXPECT_EQ(models_.screenshot.photos, nullptr);
    EXPECT_FALSE(models_.updates.isWatching());
    view_->show();
    EXPECT_TRUE(models_.updates.isWatching());
}

// While the start-up's first picture is being made, a view that appears holds
// its update tasks and system-wide shortcuts back; they start when the gate
// opens, also for a view that appeared long before.
TEST_F(RootViewWiringTest, TheUpdateTasksAndShortcutsWaitForTheStartupGate) {
    models_.startup.close(std::chrono::hours(1));
    // The gate is closed before the view is shown; shown first, the view would start its tasks at
    // once, as in the tests that leave the gate alone.
    RootView& view = showView();
    EXPECT_FALSE(models_.updates.isWatching());
    EXPECT_TRUE(models_.keyGrabber.held.empty());
    EXPECT_NE(view.wiring().previewWindow(), nullptr);  // the rest is in place at once
    models_.startup.open();
    // Read straight after open(), without running the event loop: the held-back work has started
    // by the time open() returns.
    EXPECT_TRUE(models_.updates.isWatching());
    EXPECT_EQ(models_.keyGrabber.held.size(), Hotkeys::kAllActions.size());
}

TEST_F(RootViewWiringTest, TheShortcutsArePlacedWhenTheViewAppears) {
    view_ = std::make_unique<RootView>(models_.rootViewModels(), RootView::Tab::camera);
    EXPECT_TRUE(models_.keyGrabber.held.empty());
    view_->show();
    EXPECT_EQ(models_.keyGrabber.held.size(), Hotkeys::kAllActions.size());
}

TEST_F(RootViewWiringTest, TheScreenshotEngineIsConnected) {
    // Set before the view exists; the pinned panel further down is expected to take over this dark
    // scheme.
    models_.preferences.setAppearance(Appearance::dark);
    RootView& view = showView();
    ASSERT_NE(view.wiring().previewWindow(), nullptr);
    EXPECT_TRUE(view.wiring().previewWindow()->isBuilt());

    QSignalSpy refreshed(&models_.gallery, &Gallery::refreshed);
    // The result is not checked. This wait lets the refresh caused by showing the view pass, so
    // that it cannot be taken for the one the saved file causes.
    refreshed.wait(30000);  // the refresh of the appearance itself
    refreshed.clear();
    Q_EMIT models_.screenshot.saved(QStringLiteral("/tmp/Orlune Screenshot.png"));
    // QSignalSpy::wait() counts emissions that arrive while it runs, so this holds because the
    // refresh comes after the saved signal has returned, not within it.
    EXPECT_TRUE(refreshed.wait(30000));

    const Screenshot::Shot shot{QUuid::createUuid(), QStringLiteral("/tmp/shot.png"), {}, QDateTime::currentDateTime()};
    models_.screenshot.pin(shot);
    // Pinning the same shot again adds no second panel: panels go by the shot's id, and the list
    // below still holds one entry.
    models_.screenshot.pin(shot);
    EXPECT_EQ(view.wiring().pinned()->pinnedShots(), QList<QUuid>{shot.id});
    EXPECT_EQ(Palette::colorSchemeOf(view.wiring().pinned()->panel(shot.id)), ColorScheme::dark);

    models_.screenshot.setScrolling(std::make_unique<ScrollingCapture>(models_.screenCapture));
    Q_EMIT models_.screenshot.scrollingBegan(QRectF(10, 20, 300, 400));
    EXPECT_TRUE(view.wiring().scrollingBar()->isShown());
    view.wiring().scrollingBar()->hide();
}

TEST_F(RootViewWiringTest, TheExaminationsFindingsReachThePreviewPanel) {
    auto examination = std::make_unique<CaptureInsight>();
    // The pointer is kept because ownership moves to the screenshot model below; it stays usable
    // as long as the model holds this examination.
    CaptureInsight* insight = examination.get();
    const QList<ShotFinding> earlier{ShotFinding::linkFinding(QUrl(QStringLiteral("https://example.org/a")))};
    // Set before the view is built, so no change signal can carry these findings to the panel; the
    // wiring has to read the present state when it connects.
    insight->setFindings(earlier);
    models_.screenshot.setInsight(std::move(examination));
    RootView& view = showView();
    ShotPreviewLayer* layer = view.wiring().previewWindow()->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->findings(), earlier) << "the findings of before the view are offered";

    const QList<ShotFinding> later{ShotFinding::dateFinding(QDateTime(QDate(2031, 6, 12), QTime(14, 30)),
                                                            QStringLiteral("Launch"))};
    // From here on the changes arrive while the view is connected: a new list replaces the earlier
    // one instead of adding to it, and clearing empties the panel too.
    insight->setFindings(later);
    EXPECT_EQ(layer->findings(), later);
    insight->clearFindings();
    EXPECT_TRUE(layer->findings().isEmpty());
}

TEST_F(RootViewWiringTest, TheCurrentProfileIsAppliedOnceAndTheSnapshotPublished) {
    Profile profile = *models_.profiles.current();
    profile.preferences.lastMode = QStringLiteral("video");
    profile.preferences.gridEnabled = true;
    // Stored before the view appears, because the first appearance is when the profile's mode and
    // grid are copied into the camera state.
    models_.profiles.update(profile);

    RootView& view = showView();
    EXPECT_EQ(models_.state.mode(), CaptureMode::video);
    EXPECT_TRUE(models_.state.gridEnabled());
    // The snapshot may be written after show() has returned, so its file is waited for, unlike the
    // mode and grid, which are in place at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(WidgetBridge::snapshotPath()), 30000);

    // A later appearance of the same view does not apply the profile again.
    models_.state.setMode(CaptureMode::photo);
    // Were the profile applied on each appearance, the mode would go from photo back to the
    // profile's video here and undo the user's choice.
    view.hide();
    view.show();
    EXPECT_EQ(models_.state.mode(), CaptureMode::photo);
}

TEST_F(RootViewWiringTest, TheFirstLaunchRecordsTheVersionWithoutShowingNotes) {
    serveNotes(QStringLiteral("Everything is new."));
    RootView& view = showView();
    // No version was recorded beforehand, which is what makes this a first launch. The notes are
    // still fetched and kept, but the sheet stays closed.
    QTRY_COMPARE_WITH_TIMEOUT(models_.preferences.notesShownFor(), UpdateCheck::currentVersion(), 30000);
    EXPECT_EQ(models_.updates.installedNotes(), QStringLiteral("Everything is new."));
    EXPECT_FALSE(view.isShowing(RootView::Sheet::whatsNew));
}

TEST_F(RootViewWiringTest, NotesThatCouldNotBeReadAreLookedForOnTheNextLaunch) {
    // The fixture's feed is a closed port: the release list is never read.
    models_.preferences.setNotesShownFor(QStringLiteral("0.0.1"));
    RootView& view = showView();
    // The error marks the point where the look-up has failed. Before it, an unchanged version
    // would only mean that nothing had been tried yet.
    QTRY_VERIFY_WITH_TIMEOUT(models_.updates.lastError().has_value(), 30000);
    const ScopedTimeScale realTime(1.0);
    // The old version has to stay recorded: writing the running one here would make the next
    // launch believe its notes had been shown.
    EXPECT_TRUE(staysTrueFor([&] { return models_.preferences.notesShownFor() == QStringLiteral("0.0.1"); }, 0.5));
    EXPECT_FALSE(view.isShowing(RootView::Sheet::whatsNew));
}

TEST_F(RootViewWiringTest, AnUpdatedVersionShowsItsNotesOnce) {
    models_.preferences.setNotesShownFor(QStringLiteral("0.0.1"));
    serveNotes(QStringLiteral("Faster shutter."));
    RootView& view = showView();
    QTRY_VERIFY_WITH_TIMEOUT(view.isShowing(RootView::Sheet::whatsNew), 30000);
    // The version is already recorded when the sheet is up, so closing the application with the
    // sheet open does not bring the notes back.
    EXPECT_EQ(models_.preferences.notesShownFor(), UpdateCheck::currentVersion());

    // Ends the first launch. The preferences in models_ survive, and the version recorded there is
    // what keeps the second view from showing the sheet.
    view_.reset();
    RootView& next = showView();
    QCoreApplication::processEvents();
    EXPECT_FALSE(next.isShowing(RootView::Sheet::whatsNew));
}

// With checks off the start-up asks nothing of the feed: this version's
// notes wait for a launch with checks on; What's New and Check for Updates
// ask when the user does.
TEST_F(RootViewWiringTest, WithChecksOffTheFeedIsAskedOnlyWhenTheUserAsks) {
    models_.preferences.setNotesShownFor(QStringLiteral("0.0.1"));
    serveNotes(QStringLiteral("Faster shutter."));
    models_.preferences.setCheckForUpdates(false);
    RootView& view = showView();
    {
        const ScopedTimeScale realTime(1.0);
        // Half a second of real time, confined to this block so that the rest of the test runs at
        // the fixture's scale again.
        EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(500), [this] { return feed_.requestCount() > 0; }));
    }
    // Still the old version, so a later launch with checks on has a reason to show the notes.
    EXPECT_EQ(models_.preferences.notesShownFor(), QStringLiteral("0.0.1"));
    EXPECT_TRUE(models_.updates.isWatching()) << "the watch asks the setting each time it wakes";

    models_.commands.post(AppNotification::tamselShowWhatsNew);
    ASSERT_TRUE(spinUntil([&] { return view.isShowing(RootView::Sheet::whatsNew); }, std::chrono::seconds(30)));
    // Exactly one request in the whole test so far: the start-up made none, and What's New asks
    // for the list without asking for the latest release as well.
    ASSERT_EQ(feed_.requestCount(), 1);
    EXPECT_EQ(feed_.requests().front().target(), QByteArray("/repos/renholt/tamsel/releases?per_page=30"));

    models_.commands.post(AppNotification::orluneCheckForUpdates);
    // The count is cumulative, so 2 means one more request than What's New made; back() is then
    // the one this command caused.
    ASSERT_TRUE(feed_.waitForRequests(2, std::chrono::seconds(30)));
    EXPECT_EQ(feed_.requests().back().target(), QByteArray("/repos/renholt/tamsel/releases/latest"));
}

}  // namespace
