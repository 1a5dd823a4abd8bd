#pragma once

#include "app/navigation/nav_tab.h"
#include "app/root_view_models.h"
#include "onboarding/onboarding.h"
#include "services/problem_reports/thank_you_toast.h"

#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class BackdropView;
class EditorScreen;
class QDialog;
class RootViewWiring;
class SideNavColumn;
class TopTabBar;
enum class BrandMenuAction;

// The content of the application's window. Back to front: the backdrop, the
// selected tab's screen, the navigation, an update badge, the thank-you toast
// and, until the user has been introduced, the introduction. It presents the
// application's sheets and turns the app-wide commands into sheets and tab
// changes.
class RootView : public QWidget {
    Q_OBJECT

public:
    using Tab = NavTab;

    enum class Sheet { feedback, shortcuts, updateOffer, updateProgress, whatsNew };
    static constexpr std::array kAllSheets{Sheet::feedback, Sheet::shortcuts, Sheet::updateOffer,
                                           Sheet::updateProgress, Sheet::whatsNew};

    enum class Badge { none, upToDate, problem };

    // The content can be made no smaller than this.
    static constexpr QSize kMinimumSize{600, 560};
    static constexpr int kTopInset = 56;
    static constexpr int kSideInset = 86;
    static constexpr int kBadgeTop = 52;
    static constexpr int kToastTop = 56;
    static constexpr double kToastSeconds = 4.0;
    static constexpr double kUpToDateBadgeSeconds = 3.0;
    static constexpr double kProblemBadgeSeconds = 5.0;

    // The tab to open on: the stored one when "restoreLastTab" is on and it
    // names a tab, else the camera.
    static Tab initialTab(const AppPreferences& preferences);
    // How far the tab's screen keeps clear of the navigation.
    static QMargins screenInsets(Tab tab, bool sidePlacement);

    RootView(const RootViewModels& models, Tab tab, QWidget* parent = nullptr);
    ~RootView() override;

    Tab tab() const { return tab_; }
    // Selects a tab; the previous tab's screen is discarded. An editor open
    // with unsaved edits asks first, and a No keeps the tab as it is.
    void setTab(Tab tab);
    QWidget* tabScreen() const { return screen_; }

    bool isShowing(Sheet sheet) const;
    QDialog* sheet(Sheet sheet) const;
    void setShowing(Sheet sheet, bool showing);

    bool isShowingThanks() const { return toast_ != nullptr; }
    void setShowingThanks(bool showing);
    ThankYouToast* toast() const { return toast_; }

    Badge badge() const { return badge_; }
    Onboarding* onboarding() const { return onboarding_; }
    bool isSidePlacement() const;
    QWidget* navigation() const;
    RootViewWiring& wiring() const { return *wiring_; }

Q_SIGNALS:
    void tabChanged(Tab tab);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void switchTab(Tab tab);
    QWidget* makeScreen(Tab tab);
    void buildNavigation();
    void layoutChildren();
    void raiseOverlays();
    void observeCommands();
    void watchPreferences();
    void watchUpdates();
    void updateOnboarding();
    Badge wantedBadge() const;
    void updateBadge();
    void removeBadgeWidget();
    void endBadge();
    void resetBadgeState();
    void availableChanged();
    void installChanged();
    void offerPendingUpdate();
    void showWhatsNew();
    void runBrandMenuAction(BrandMenuAction action);
    QDialog* makeSheet(Sheet sheet);

    RootViewModels models_;
    Tab tab_;
    BackdropView* backdrop_;
    QPointer<QWidget> screen_;
    // The gallery's open editor sheet, asked before its tab goes.
    QPointer<EditorScreen> galleryEditor_;
    QPointer<TopTabBar> topBar_;
    QPointer<SideNavColumn> sideColumn_;
    QPointer<QWidget> badgeWidget_;
    QTimer badgeTimer_;  // the badge on show goes when it runs out
    Badge badge_ = Badge::none;
    bool resettingBadge_ = false;
    bool askingToLeave_ = false;
    QPointer<ThankYouToast> toast_;
    QPointer<Onboarding> onboarding_;
    std::array<QPointer<QDialog>, kAllSheets.size()> sheets_{};
    RootViewWiring* wiring_;
};
