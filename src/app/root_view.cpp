/*
 * Builds the window's content from the shared models and keeps it in step with them: preferences,
 * update state and commands arrive as signals, and the handlers create or remove child widgets and
 * sheets. Children that come and go are held in QPointers, where null means not on show, and the
 * setters compare with that first, so a repeated request does nothing. A newly made child needs
 * layoutChildren and raiseOverlays, since it has no place yet and lies above its siblings. Tab
 * changes enter through setTab, which may wait for the editor's answer before switchTab replaces
 * the screen.
 */
#include "app/root_view.h"

#include "app/camera_tab_factory.h"
#include "app/editor_sheet_factory.h"
#include "app/menu_actions.h"
#include "app/navigation/brand_menu.h"
#include "app/navigation/side_nav_column.h"
#include "app/navigation/top_tab_bar.h"
#include "app/overlay_transition.h"
#include "app/root_view_wiring.h"
#include "app/screen_tab_factory.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/boot_trace.h"
#include "core/hotkeys.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "editor_ui/editor_screen.h"
#include "gallery_ui/gallery_screen.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_holder.h"
#include "menubar/shortcuts_sheet.h"
#include "onboarding/onboarding.h"
#include "platform/desktop/file_manager_reveal.h"
#include "screen_ui/screen_screen.h"
#include "services/problem_reports/feedback_sheet.h"
#include "services/problem_reports/thank_you_toast.h"
#include "settings/settings_screen.h"
#include "ui/painting/backdrop.h"
#include "ui/painting/backdrop_view.h"
#include "ui/sheets/sheet.h"
#include "ui/timing.h"
#include "updates/sheets/release_notes_sheet.h"
#include "updates/sheets/up_to_date_badge.h"
#include "updates/sheets/update_badge.h"
#include "updates/sheets/update_problem_badge.h"
#include "updates/sheets/update_progress_sheet.h"
#include "updates/sheets/update_sheet.h"
#include "updates/update_check.h"

#include <QDesktopServices>
#include <QDialog>
#include <QTimer>

#include <utility>

namespace {

// The introduction fades in and out; the thank-you toast drops in from the top edge.
Timing onboardingTiming() { return Timing::easeInOut(0.25); }
Timing toastTiming() { return Timing::spring(0.34, 0.82); }

// The enumerators count up from 0 without gaps, so the value is the sheet's slot in sheets_:
// feedback is 0 and whatsNew is 4, the last of five.
std::size_t indexOf(RootView::Sheet sheet) { return static_cast<std::size_t>(sheet); }

// In an area 600 wide starting at x = 0, a widget 200 wide lands at x = 200. One wider than the
// area gets a negative offset and overhangs both sides equally.
void centreHorizontally(QWidget* widget, const QRect& area, int top) {
    widget->adjustSize();
    const QSize size = widget->sizeHint().expandedTo(widget->minimumSizeHint());
    widget->setGeometry(area.x() + (area.width() - size.width()) / 2, area.y() + top, size.width(), size.height());
}

}  // namespace

RootView::Tab RootView::initialTab(const AppPreferences& preferences) {
    if (!preferences.restoreLastTab()) return Tab::camera;
    return preferences.lastTab();
}

// The camera screen fills the whole view and runs under the navigation. In a view of 600 by 560
// another screen gets 600 by 504 from y = 56 below the top bar, or 514 by 560 from x = 86 beside
// the side column.
QMargins RootView::screenInsets(Tab tab, bool sidePlacement) {
    if (tab == Tab::camera) return {};
    return sidePlacement ? QMargins(kSideInset, 0, 0, 0) : QMargins(0, kTopInset, 0, 0);
}

RootView::RootView(const RootViewModels& models, Tab tab, QWidget* parent)
    : QWidget(parent), models_(models), tab_(tab),
      backdrop_(new BackdropView(models.preferences.backdrop(), this)),
      wiring_(new RootViewWiring(models_, this)) {
    connect(wiring_, &RootViewWiring::whatsNewDue, this, [this] { setShowing(Sheet::whatsNew, true); });
    setObjectName(QStringLiteral("rootView"));
    setMinimumSize(kMinimumSize);
    screen_ = makeScreen(tab_);
    buildNavigation();
    updateOnboarding();
    observeCommands();
    watchPreferences();
    badgeTimer_.setSingleShot(true);
    connect(&badgeTimer_, &QTimer::timeout, this, &RootView::endBadge);
    watchUpdates();
    // The update state may have been set before the signals were connected, so it is read once
    // here.
    updateBadge();
    raiseOverlays();
}

RootView::~RootView() {
    // Sheets are separate windows: they go with the view, without their closing rules.
    for (auto& sheet : sheets_) {
        if (QDialog* dialog = sheet.data()) {
            // The slot is cleared and the connections to this view are cut before the delete, so
            // nothing the dialog signals on its way out reaches a view that is being destroyed.
            sheet = nullptr;
            dialog->disconnect(this);
            delete dialog;
        }
    }
}

QWidget* RootView::makeScreen(Tab tab) {
    Boot::mark(QStringLiteral("RootView.body building (tab: %1)").arg(toRaw(tab)));
    const RootViewModels& m = models_;
    QWidget* screen = nullptr;
    switch (tab) {
    case Tab::camera:
        screen = makeCameraScreen(m, [this] { setTab(Tab::gallery); }, this);
        break;
    case Tab::gallery: {
        GalleryScreen::Options options;
        // The gallery calls this later, whenever it opens an item, so the factory is captured by
        // value. The wrapper notes the editor in galleryEditor_, which is how setTab finds the one
        // to ask.
        options.editor = [this, make = editorSheetFactory(m.state, m.gallery)](const GalleryItem& item,
                                                                                QWidget* parent) -> QDialog* {
            EditorScreen* editor = make(item, parent);
            galleryEditor_ = editor;
            // A finished dialog can exist for a while longer, and the QPointer would still point
            // to it. Clearing it here keeps setTab from asking an editor that has already closed.
            connect(editor, &QDialog::finished, this, [this] { galleryEditor_ = nullptr; });
            return editor;
        };
        screen = new GalleryScreen(
            {m.gallery, m.state, m.thumbnails, m.coordinator, m.library, m.preferences, m.photos, m.backend},
            std::move(options), this);
        break;
    }
    case Tab::screen:
        screen = makeScreenTab(m, this);
        break;
    case Tab::settings: {
        auto* settings = new SettingsScreen(
            {m.state, m.capture, m.profiles, m.library, m.preferences, m.updates, m.hotkeys, m.colours, m.commands},
            {[](const QUrl& url) { QDesktopServices::openUrl(url); },
             [&holder = m.menuBar] {
                 // Looked up anew on each call, because the holder may have no controller; that
                 // counts as no host.
                 const MenuBarController* controller = holder.controller();
                 return controller != nullptr && controller->hostPresent();
             },
             [](const QString& folder) { return FileManagerReveal::showFolder(folder); }},
            this);
        if (const MenuBarController* controller = m.menuBar.controller())
            connect(controller, &MenuBarController::hostPresentChanged, settings, &SettingsScreen::setTrayHostPresent);
        screen = settings;
        break;
    }
    }
    // A child made after its parent is already visible stays hidden until it is shown explicitly.
    screen->show();
    return screen;
}

void RootView::setTab(Tab tab) {
    // While a question is pending, further tab requests are dropped, so there is one question at a
    // time and its answer applies to the tab it was asked for.
    if (tab == tab_ || askingToLeave_) return;
    EditorScreen* editor = tab_ == Tab::gallery ? galleryEditor_.data() : nullptr;
    if (!editor) {
        switchTab(tab);
        return;
    }
    // The editor goes with its tab: unsaved edits are not thrown away
    // without a question, whichever way the tab change came.
    askingToLeave_ = true;
    // Nothing changes until the future has finished: tab_ and the screen stay as they are, and the
    // flag set above turns other requests away.
    whenFinished(editor->mayClose(), this, [this, tab](const QFuture<bool>& answer) {
        askingToLeave_ = false;
        // No answer: the question went with its editor, so nothing is lost.
        if (answer.resultCount() == 0 || answer.result()) {
            switchTab(tab);
            return;
        }
        // The navigation may already show the tab it offered.
        if (topBar_) topBar_->setTab(tab_);
        if (sideColumn_) sideColumn_->setTab(tab_);
    });
    // The request can be an app-wide command that arrives while another window is in front, where
    // the question would go unnoticed.
    window()->raise();
    window()->activateWindow();
}

void RootView::switchTab(Tab tab) {
    // Set before the rest, because layoutChildren takes the screen's insets from tab_.
    tab_ = tab;
    if (screen_) {
        // Hidden first: a screen's hide is where it lets go of what it holds
        // (the camera screen stops the camera), and a deleted child gets none.
        screen_->hide();
        // Deferred because the change can come from the old screen itself, as when the camera
        // screen opens the gallery; deleting it at once would destroy an object whose code is
        // still running.
        screen_->deleteLater();
    }
    screen_ = makeScreen(tab_);
    if (topBar_) topBar_->setTab(tab_);
    if (sideColumn_) sideColumn_->setTab(tab_);
    models_.preferences.setLastTab(tab_);
    layoutChildren();
    raiseOverlays();
    // Emitted last, so that listeners find the new screen in place and the choice stored.
    Q_EMIT tabChanged(tab_);
}

bool RootView::isSidePlacement() const {
    return models_.preferences.navigationPlacement() == NavigationPlacement::side;
}

QWidget* RootView::navigation() const {
    if (topBar_) return topBar_;
    return sideColumn_;
}

void RootView::buildNavigation() {
    // Deleting at once empties both pointers, so navigation() and the placement check in
    // watchPreferences see only the widget built below. On the first call both are null and the
    // deletes do nothing.
    delete topBar_.data();
    delete sideColumn_.data();
    // Generic, because the two navigation classes are used through nothing but signals of the same
    // names; the class is worked out from the pointer's type.
    const auto connectNavigation = [this](auto* navigation) {
        connect(navigation, &std::remove_pointer_t<decltype(navigation)>::tabChosen, this, &RootView::setTab);
        connect(navigation, &std::remove_pointer_t<decltype(navigation)>::brandMenuActionChosen, this,
                &RootView::runBrandMenuAction);
        navigation->show();
    };
    if (isSidePlacement()) {
        sideColumn_ = new SideNavColumn(tab_, this);
        connectNavigation(sideColumn_.data());
    } else {
        topBar_ = new TopTabBar(tab_, this);
        connectNavigation(topBar_.data());
    }
    layoutChildren();
    raiseOverlays();
}

void RootView::runBrandMenuAction(BrandMenuAction action) {
    MenuActions& actions = models_.menuActions;
    switch (action) {
    case BrandMenuAction::showAllFeatures: actions.showAllFeatures(); break;
    case BrandMenuAction::showShortcuts: actions.showShortcuts(); break;
    case BrandMenuAction::showSettings: actions.showSettings(); break;
    case BrandMenuAction::checkForUpdates: actions.checkForUpdates(); break;
    case BrandMenuAction::showHelp: actions.showHelp(); break;
    case BrandMenuAction::showPrivacyPolicy: actions.showPrivacyPolicy(); break;
    }
}

// Places whatever exists at the moment and skips the rest, so it can run while the constructor is
// still adding children.
void RootView::layoutChildren() {
    const QRect area = rect();
    backdrop_->setGeometry(area);
    if (screen_) screen_->setGeometry(area.marginsRemoved(screenInsets(tab_, isSidePlacement())));
    if (topBar_) topBar_->placeIn(area);
    if (sideColumn_) sideColumn_->placeIn(area);
    // The badge's capsule, not its shadow, stands at the badge's line.
    if (badgeWidget_) centreHorizontally(badgeWidget_, area, kBadgeTop - UpdateBadge::kShadowAbove);
    if (toast_) centreHorizontally(toast_, area, kToastTop);
    if (onboarding_) onboarding_->setGeometry(area);
}

// Each raise puts a widget above all its siblings, so the list runs from back to front and the
// introduction ends on top. The screen is neither raised nor lowered here and stays between the
// backdrop and the navigation.
void RootView::raiseOverlays() {
    backdrop_->lower();
    for (QWidget* widget : {navigation(), badgeWidget_.data(), static_cast<QWidget*>(toast_.data()),
                            static_cast<QWidget*>(onboarding_.data())}) {
        if (widget) widget->raise();
    }
}

// Runs each time the view is shown, not just the first. The stored offered version keeps
// offerPendingUpdate from presenting the same release again.
void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutChildren();
    wiring_->appear();
    offerPendingUpdate();
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// ---- Commands ----

void RootView::observeCommands() {
    AppCommands& commands = models_.commands;
    commands.observe(AppNotification::tamselReportIssue, this, [this] { setShowing(Sheet::feedback, true); });
    commands.observe(AppNotification::tamselOpenSettings, this, [this] { setTab(Tab::settings); });
    commands.observe(AppNotification::tamselShowShortcuts, this, [this] { setShowing(Sheet::shortcuts, true); });
    commands.observe(AppNotification::tamselShowWhatsNew, this, [this] { showWhatsNew(); });
    // Only the preference changes here; the introduction comes up through hasOnboardedChanged and
    // updateOnboarding.
    commands.observe(AppNotification::tamselReplayOnboarding, this,
                     [this] { models_.preferences.setHasOnboarded(false); });
    commands.observe(AppNotification::orluneCheckForUpdates, this, [this] {
        // Not tied to the view: the check finishes even if the window closes first.
        models_.updates.checkNow();
    });
}

void RootView::showWhatsNew() {
    // The loading is not tied to the view; the sheet opens only if the view is still there.
    UpdateCheck& updates = models_.updates;
    // The continuation belongs to the update check, so it can run after this view is gone, and the
    // QPointer tells whether it is. The result is ignored because makeSheet looks at the notes
    // itself.
    updates.loadNotesForCurrentVersion().then(&updates, [&updates, self = QPointer<RootView>(this)](
                                                            const std::expected<void, UpdateError>&) {
        // Without notes the sheet says so: a menu item that does nothing looks broken.
        if (self) self->setShowing(Sheet::whatsNew, true);
    });
}

// ---- Settings ----

void RootView::watchPreferences() {
    AppPreferences& preferences = models_.preferences;
    connect(&preferences, &AppPreferences::hasOnboardedChanged, this, &RootView::updateOnboarding);
    connect(&preferences, &AppPreferences::backdropChanged, backdrop_, &BackdropView::setChoice);
    connect(&preferences, &AppPreferences::navigationPlacementChanged, this, [this] {
        const bool side = isSidePlacement();
        // A non-null sideColumn_ means the side placement is the one built, so the navigation is
        // replaced only when the placement really differs.
        if (side != (sideColumn_ != nullptr)) buildNavigation();
        layoutChildren();
    });
    connect(&preferences, &AppPreferences::menuBarEnabledChanged, this, [this] {
        models_.menuBar.syncVisibility();
        models_.menuBar.applyDockVisibility(models_.preferences.menuBarOnly());
    });
    connect(&preferences, &AppPreferences::menuBarOnlyChanged, this,
            [this](bool menuBarOnly) { models_.menuBar.applyDockVisibility(menuBarOnly); });
}

void RootView::updateOnboarding() {
    const bool wanted = !models_.preferences.hasOnboarded();
    if (wanted == (onboarding_ != nullptr)) return;
    if (!wanted) {
        // The transition deletes the widget when its fade ends. Clearing the pointer right away
        // makes the introduction count as gone, so a new one can be made while the old one still
        // fades.
        OverlayTransition::leave(onboarding_, onboardingTiming());
        onboarding_ = nullptr;
        return;
    }
    ProfileStore& profiles = models_.profiles;
    // The usage page states the capture shortcuts as they are bound now.
    const auto shortcut = [&preferences = models_.preferences](Hotkeys::Action action) {
        return Hotkeys::describe(Hotkeys::keyCode(action, preferences), Hotkeys::modifiers(action, preferences));
    };
    Onboarding::Options options;
    options.captureShortcuts = Onboarding::captureShortcutsText(
        shortcut(Hotkeys::Action::shotDisplay), shortcut(Hotkeys::Action::shotRegion),
        shortcut(Hotkeys::Action::shotWindow), shortcut(Hotkeys::Action::toggleRecording));
    onboarding_ = new Onboarding(
        models_.preferences, models_.commands,
        [profiles = QPointer<ProfileStore>(&profiles)](const std::optional<QString>& name) {
            // Without a name the current profile keeps the one it has.
            if (name && profiles) profiles->renameCurrent(*name);
        },
        Onboarding::kPageCount, std::move(options), this);
    // Must come before enter, which takes the widget's position at that moment as its resting
    // place.
    layoutChildren();
    raiseOverlays();
    OverlayTransition::enter(onboarding_, onboardingTiming());
}

// ---- Sheets and overlays ----

bool RootView::isShowing(Sheet sheet) const { return sheets_[indexOf(sheet)] != nullptr; }

QDialog* RootView::sheet(Sheet sheet) const { return sheets_[indexOf(sheet)]; }

// Returns a dialog in every case, an empty one when there is no release to describe, so setShowing
// has something to open. The caller must see that the sheet is not already showing.
QDialog* RootView::makeSheet(Sheet sheet) {
    UpdateCheck& updates = models_.updates;
    switch (sheet) {
    case Sheet::feedback: {
        auto* feedback = new FeedbackSheet(models_.feedback, this);
        connect(feedback, &FeedbackSheet::sent, this, [this] { setShowingThanks(true); });
        return feedback;
    }
    case Sheet::shortcuts:
        return new ShortcutsSheet(models_.hotkeys, this, ShortcutsSheet::unavailableIn(models_.screenshot));
    case Sheet::updateOffer:
        if (updates.available()) return new UpdateSheet(updates, *updates.available(), this);
        return new QDialog(this);
    case Sheet::updateProgress:
        if (updates.available()) return new UpdateProgressSheet(updates, *updates.available(), this);
        return new QDialog(this);
    case Sheet::whatsNew:
        // Notes that consist only of white space count as none.
        if (!updates.installedNotes() || updates.installedNotes()->trimmed().isEmpty())
            return ReleaseNotesSheet::withoutNotes(UpdateCheck::currentVersion(), this);
        return new ReleaseNotesSheet(UpdateCheck::currentVersion(), *updates.installedNotes(), this);
    }
    return new QDialog(this);
}

void RootView::setShowing(Sheet sheet, bool showing) {
    QPointer<QDialog>& slot = sheets_[indexOf(sheet)];
    if (showing == (slot != nullptr)) return;
    if (!showing) {
        // The slot is emptied and the handlers are cut before the close. The sheet thus counts as
        // hidden at once, and a new one can take the slot straight away, as availableChanged does.
        QDialog* dialog = slot;
        slot = nullptr;
        dialog->disconnect(this);
        dialog->close();
        return;
    }
    QDialog* dialog = makeSheet(sheet);
    // Runs when the sheet closes by other means than setShowing. The comparison keeps an older
    // dialog from clearing a slot that a newer one has taken.
    openSheet(dialog, slot, this, [this, sheet, dialog] {
        if (sheets_[indexOf(sheet)] == dialog) sheets_[indexOf(sheet)] = nullptr;
    });
}

void RootView::setShowingThanks(bool showing) {
    if (showing == (toast_ != nullptr)) return;
    if (!showing) {
        // bottom() is the toast's lowest row. At y = 56 and 40 high that is 95, so the slide ends
        // at y = -39 with all but the last row above the view's edge, by which time the toast is
        // fully transparent.
        OverlayTransition::leave(toast_, toastTiming(), QPoint(0, -toast_->geometry().bottom()));
        toast_ = nullptr;
        return;
    }
    toast_ = new ThankYouToast(kToastSeconds, this);
    connect(toast_, &ThankYouToast::dismissed, this, [this] { setShowingThanks(false); });
    // The toast needs its final geometry first: the slide's length is computed from it, and enter
    // takes its position as the place to come to rest.
    layoutChildren();
    raiseOverlays();
    OverlayTransition::enter(toast_, toastTiming(), QPoint(0, -toast_->geometry().bottom()));
}

// ---- Updates ----

void RootView::watchUpdates() {
    UpdateCheck& updates = models_.updates;
    connect(&updates, &UpdateCheck::availableChanged, this, &RootView::availableChanged);
    // Asked again for a release already offered and put aside, the user sees
    // it again, unless its download already shows its progress.
    connect(&updates, &UpdateCheck::releaseFoundOnRequest, this, [this](const UpdateRelease& release) {
        if (isShowing(Sheet::updateProgress)) return;
        // Does nothing if availableChanged has already opened the offer.
        setShowing(Sheet::updateOffer, true);
        models_.preferences.setOfferedVersion(release.version);
    });
    connect(&updates, &UpdateCheck::installChanged, this, &RootView::installChanged);
    connect(&updates, &UpdateCheck::upToDateChanged, this, &RootView::updateBadge);
    connect(&updates, &UpdateCheck::lastErrorChanged, this, &RootView::updateBadge);
    connect(&updates, &UpdateCheck::wasExplicitCheckChanged, this, &RootView::updateBadge);
}

void RootView::availableChanged() {
    UpdateCheck& updates = models_.updates;
    const auto& release = updates.available();
    if (!release) {
        setShowing(Sheet::updateOffer, false);
        return;
    }
    // A check the user did not ask for stays quiet about a version already offered; an explicit
    // one offers it again.
    if (!updates.wasExplicitCheck() && models_.preferences.offeredVersion() == release->version) return;
    setShowing(Sheet::updateOffer, false);  // an open offer is for the release it was made with
    setShowing(Sheet::updateOffer, true);
    models_.preferences.setOfferedVersion(release->version);
}

void RootView::installChanged() {
    using Kind = UpdateInstallState::Kind;
    switch (models_.updates.install().kind()) {
    case Kind::downloading:
    case Kind::verifying:
        // The offer gives way to the progress sheet. Going from downloading to verifying comes
        // through here again and changes nothing, as the progress sheet is already open.
        setShowing(Sheet::updateOffer, false);
        setShowing(Sheet::updateProgress, true);
        break;
    case Kind::idle:
        setShowing(Sheet::updateProgress, false);
        break;
    // These outcomes leave the sheets alone, so an open progress sheet stays until the state
    // returns to idle or the sheet is closed.
    case Kind::ready:
    case Kind::manual:
    case Kind::failed:
        break;
    }
}

// Catches up with a release found before this view was connected, for which it received no signal.
void RootView::offerPendingUpdate() {
    const auto& release = models_.updates.available();
    if (!release || release->version == models_.preferences.offeredVersion()) return;
    setShowing(Sheet::updateOffer, true);
    models_.preferences.setOfferedVersion(release->version);
}

// Being up to date takes precedence over an error, and an error from a check the user did not ask
// for shows no badge.
RootView::Badge RootView::wantedBadge() const {
    const UpdateCheck& updates = models_.updates;
    if (updates.upToDate()) return Badge::upToDate;
    if (updates.wasExplicitCheck() && updates.lastError()) return Badge::problem;
    return Badge::none;
}

void RootView::updateBadge() {
    // resetBadgeState changes three values whose signals all lead here; acting on one of them
    // would mean judging a state that is only half cleared.
    if (resettingBadge_) return;
    const Badge wanted = wantedBadge();
    // One answer can arrive as several signals. Those after the first find the badge already right
    // and do not restart its time.
    if (wanted == badge_) return;
    if (wanted == Badge::none) {
        // Its state was cleared (a new check started): the badge goes, and its
        // reset runs now, as when its time is up.
        endBadge();
        return;
    }
    // A newer answer takes the place of the one on show, with its own time.
    removeBadgeWidget();
    badge_ = wanted;
    if (wanted == Badge::upToDate) {
        badgeWidget_ = new UpToDateBadge(UpdateCheck::currentVersion(), this);
    } else {
        // wantedBadge names a problem only when there is an error, so the dereference has a value.
        badgeWidget_ = new UpdateProblemBadge(*models_.updates.lastError(), this);
    }
    badgeWidget_->show();
    badgeTimer_.start(
        TimeScale::milliseconds(wanted == Badge::upToDate ? kUpToDateBadgeSeconds : kProblemBadgeSeconds));
    layoutChildren();
    raiseOverlays();
}

void RootView::removeBadgeWidget() {
    badgeTimer_.stop();
    // The pointer is emptied before the widget is hidden, so nothing that runs meanwhile finds the
    // old badge.
    if (QWidget* shown = std::exchange(badgeWidget_, nullptr)) {
        shown->hide();
        shown->deleteLater();
    }
}

// Reached when the time runs out and when the state is cleared from outside. Signals during the
// reset are ignored, so the closing updateBadge looks once more at what is wanted. badge_ is
// already none by then, so with a cleared state that call returns early instead of coming back
// here.
void RootView::endBadge() {
    removeBadgeWidget();
    badge_ = Badge::none;
    resetBadgeState();
    updateBadge();
}

void RootView::resetBadgeState() {
    // Set around all three setters, so that updateBadge next judges the state only when it is
    // complete.
    resettingBadge_ = true;
    UpdateCheck& updates = models_.updates;
    updates.setWasExplicitCheck(false);
    updates.setUpToDate(false);
    updates.setLastError(std::nullopt);
    resettingBadge_ = false;
}
