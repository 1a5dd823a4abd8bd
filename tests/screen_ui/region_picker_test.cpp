// The region picker on two offscreen screens: one
// overlay per screen, exactly one completion after every overlay is hidden,
// picks under way ignore new ones, a picker that goes closes its overlays, and
// the confirm bar's verb in the accent.
#include "core/app_preferences.h"
#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"
#include "screen_ui/region_overlay.h"
#include "screen_ui/region_picker.h"
#include "ui/painting/palette.h"
#include "support/block_until.h"
#include "support/spin_until.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Serves a still per screen from any thread; a display can fail, and grabs
// can be held back until the test lets them go.
class StillService final : public ScreenCaptureService {
public:
    // Numbers start at 11, so two screens get 11 and 12. That keeps them apart from screen indexes
    // and from 0, the value of failing that matches no display.
    StillService() {
        uint32_t number = 11;
        for (const QScreen* screen : QGuiApplication::screens()) {
            monitors_.push_back({number++, screen->name(), DisplayMap::nativeGeometry(screen), false});
        }
    }
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        return ShareableContent{monitors_, {}, std::nullopt};
    }
    // Runs on the picker's worker thread while the test changes the flags, so these are atomic;
    // monitors_ is only read once the constructor is done. The requested area is ignored and the
    // whole screen is returned.
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect>) override {
        ++inFlight;
        // The guard lowers the count on every way out, failures included, so inFlight at 0 means
        // that no call is still inside grab().
        const auto done = qScopeGuard([this] { --inFlight; });
        while (holdBack.load()) QThread::msleep(1);
        ++grabs;
        if (displayID == failing.load()) return std::unexpected(ScreenCaptureError::grabFailed(QStringLiteral("no")));
        for (const MonitorInfo& monitor : monitors_) {
            if (monitor.number != displayID) continue;
            // The still has the monitor's native pixel size, which lets a test tell a full-size
            // still from a scaled one.
            QImage still(monitor.pixels.size(), QImage::Format_ARGB32);
            still.fill(Qt::darkGreen);
            return still;
        }
        return std::unexpected(ScreenCaptureError::noDisplay());
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noWindow());
    }
    uint32_t numberOf(int screenIndex) const { return monitors_.at(static_cast<std::size_t>(screenIndex)).number; }

    // While this is true, grab() sleeps in steps of a millisecond, which keeps a pick in the stage
    // where its stills are being taken.
    std::atomic<bool> holdBack{false};
    std::atomic<uint32_t> failing{0};
    std::atomic<int> grabs{0};
    std::atomic<int> inFlight{0};

private:
    std::vector<MonitorInfo> monitors_;
};

class RegionPickerTest : public ::testing::Test {
protected:
    RegionPickerTest() {
        completion_ = [this](std::optional<RegionPicking::Selection> selection) {
            ++completions_;
            // Counted at the moment of the call, because the overlays may be gone by the time the
            // test looks. The list of top-level widgets includes hidden ones, hence the check for
            // visibility.
            overlaysVisibleAtCompletion_ = 0;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<RegionOverlay*>(widget) && widget->isVisible()) ++overlaysVisibleAtCompletion_;
            }
            selection_ = std::move(selection);
        };
    }

    // Wants exactly two overlays, so these tests depend on a platform set up with two screens.
    bool showing() { return spinUntil([&] { return picker_ && picker_->overlays().size() == 2; }); }

    void dragOn(RegionOverlay* overlay, QPoint from, QPoint to) {
        QTest::mousePress(overlay, Qt::LeftButton, {}, from);
        // A move has no button of its own, so NoButton comes first, and the held left button is
        // given in the set of pressed buttons. Without that it would look like a plain hover and
        // not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), overlay->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(overlay, &move);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
    }

    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    StillService service_;
    // Declared after the service and the preferences it refers to, so it is destroyed while both
    // still exist.
    std::unique_ptr<RegionPicker> picker_ = std::make_unique<RegionPicker>(service_, preferences_, true, WindowSession::x11);
    RegionPicking::Completion completion_;
    int completions_ = 0;
    // -1 means that no completion has come yet, which a real count of 0 visible overlays cannot be
    // mistaken for.
    int overlaysVisibleAtCompletion_ = -1;
    std::optional<RegionPicking::Selection> selection_;
};

TEST_F(RegionPickerTest, OneOverlayCoversEachScreen) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    picker_->pick(false, RegionPicking::Confirmation::onRelease(), completion_);
    ASSERT_TRUE(showing());
    for (RegionOverlay* overlay : picker_->overlays()) {
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->geometry(), overlay->overlayScreen()->geometry());
        EXPECT_EQ(overlay->level(), FloatingPanel::Level::screenSaver);
    }
    // The overlays stand in the order of the screens. The tests below rely on this when they take
    // at(1) for the second screen.
    EXPECT_EQ(picker_->overlays().at(0)->overlayScreen(), QGuiApplication::screens().at(0));
    EXPECT_EQ(picker_->overlays().at(1)->overlayScreen(), QGuiApplication::screens().at(1));
}

// Where the compositor places the windows, an overlay placed on its screen
// would be laid out beside the others: each asks to fill its screen instead.
TEST_F(RegionPickerTest, EachOverlayAsksToFillItsScreenOnlyWhereTheCompositorPlacesWindows) {
    const struct {
        WindowSession session;
        bool fullScreen;
    } cases[] = {{WindowSession::x11, false}, {WindowSession::wayland, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.fullScreen ? "wayland" : "x11");
        // The session is fixed when the picker is built, so each case needs a picker of its own.
        picker_ = std::make_unique<RegionPicker>(service_, preferences_, true, each.session);
        picker_->pick(false, RegionPicking::Confirmation::onRelease(), completion_);
        ASSERT_TRUE(showing());
        for (RegionOverlay* overlay : picker_->overlays())
            EXPECT_EQ(overlay->windowState().testFlag(Qt::WindowFullScreen), each.fullScreen);
        // The old picker goes before the next round. Assigning alone would build the new picker
        // while the old one and its overlays were still there.
        picker_.reset();
    }
}

TEST_F(RegionPickerTest, ADragOnTheSecondScreenGivesItsDisplayAndATopMeasuredY) {
    picker_->pick(true, RegionPicking::Confirmation::onRelease(), completion_);
    ASSERT_TRUE(showing());
    RegionOverlay* second = picker_->overlays().at(1);
    // The positions are local to the overlay, so the expected rectangle starts at (100, 50)
    // wherever the second screen lies on the desktop, and its size is 200 - 100 by 100 - 50.
    dragOn(second, QPoint(100, 50), QPoint(200, 100));
    ASSERT_TRUE(spinUntil([&] { return completions_ == 1; }));
    EXPECT_EQ(overlaysVisibleAtCompletion_, 0) << "every overlay is hidden first";
    ASSERT_TRUE(selection_);
    EXPECT_EQ(selection_->displayID, service_.numberOf(1));
    EXPECT_EQ(selection_->rect, QRectF(100, 50, 100, 50));
    ASSERT_TRUE(selection_->still);
    EXPECT_EQ(selection_->still->size(), DisplayMap::nativeGeometry(QGuiApplication::screens().at(1)).size())
        << "the full-size still of the screen";
    // The overlays are hidden before the completion but may leave the picker's list later, so the
    // event loop runs once more. The count afterwards shows that this brought no second
    // completion.
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker_->overlays().empty());
    EXPECT_EQ(completions_, 1);
}

TEST_F(RegionPickerTest, ASecondPickChangesNothingWhileStillsAreTakenOrOverlaysShow) {
    int ignored = 0;
    const auto counting = [&ignored](std::optional<RegionPicking::Selection>) { ++ignored; };
    // Holds the first pick at its stills, so that the second call surely falls in that stage and
    // not after the overlays have appeared.
    service_.holdBack = true;
    picker_->pick(true, RegionPicking::Confirmation::onRelease(), completion_);
    // This call differs from the first in its confirmation, so the check on the overlay's model
    // below would show if it had replaced the pick under way.
    picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Record")), counting);
    service_.holdBack = false;
    ASSERT_TRUE(showing());
    picker_->pick(false, RegionPicking::Confirmation::onRelease(), counting);
    EXPECT_EQ(picker_->overlays().size(), 2u);
    EXPECT_EQ(picker_->overlays().front()->model().confirmation(), RegionPicking::Confirmation::onRelease());
    QTest::keyClick(picker_->overlays().front(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return completions_ == 1; }));
    EXPECT_FALSE(selection_) << "Escape cancels";
    // A wrongly accepted pick might report late, so waiting events run before the ignored
    // completions are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(ignored, 0);
}

TEST_F(RegionPickerTest, AScreenWhoseStillFailsShowsLiveAndItsSelectionHasNoStill) {
    // The first screen's number is 11, so its grab fails and the second screen's succeeds: one
    // failure must not cost the other screen its still.
    service_.failing = service_.numberOf(0);
    picker_->pick(true, RegionPicking::Confirmation::onRelease(), completion_);
    ASSERT_TRUE(showing());
    EXPECT_FALSE(picker_->overlays().at(0)->still());
    EXPECT_TRUE(picker_->overlays().at(1)->still());
    dragOn(picker_->overlays().at(0), QPoint(10, 10), QPoint(60, 60));
    ASSERT_TRUE(spinUntil([&] { return completions_ == 1; }));
    ASSERT_TRUE(selection_);
    EXPECT_FALSE(selection_->still);
}

// The bar's verb button (Start, Record) is filled with the accent chosen, its
// word in black or white, whichever reads on it.
TEST_F(RegionPickerTest, TheVerbButtonTakesTheAccent) {
    // The accent is shared by the whole process. The guard puts it back even when a failed ASSERT
    // leaves the test early, so later tests start from the usual colour.
    const auto restore = qScopeGuard([] { Palette::setAccentSettings(AccentChoice::orlune, std::nullopt); });
    const struct {
        const char* name;
        AccentChoice choice;
        std::optional<QString> custom;
    } accents[] = {{"the brand yellow", AccentChoice::orlune, std::nullopt},
                   {"a blue", AccentChoice::custom, QStringLiteral("#0A84FF")},
                   {"a dark purple", AccentChoice::custom, QStringLiteral("#3A1F7A")}};
    for (const auto& row : accents) {
        SCOPED_TRACE(row.name);
        Palette::setAccentSettings(row.choice, row.custom);
        picker_ = std::make_unique<RegionPicker>(service_, preferences_, true, WindowSession::x11);
        picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")), completion_);
        ASSERT_TRUE(showing());
        RegionOverlay* overlay = picker_->overlays().at(0);
        // Explicit confirmation keeps the rectangle held after the release, here 220 by 150
        // points, and the bar is laid out from it.
        dragOn(overlay, QPoint(200, 150), QPoint(420, 300));
        ASSERT_TRUE(spinUntil([&] { return overlay->model().held().has_value(); }));
        const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF start = overlay->model().barRects(*overlay->model().held()).start;
        // Six points in from the button's left edge, at mid height, is fill and not text. The
        // model gives points and the grabbed picture is in pixels, hence the device pixel ratio.
        const QPointF at = QPointF(start.left() + 6, start.center().y()) * shown.devicePixelRatio();
        const QColor fill = shown.pixelColor(at.toPoint());
        const QColor accent = Palette::accent();
        // The differences of the three channels are added up; a total of 6 leaves room for
        // rounding but not for another colour.
        EXPECT_LE(std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) +
                      std::abs(fill.blue() - accent.blue()),
                  6)
            << fill.name().toStdString() << " for " << accent.name().toStdString();
        // The word: the pixels furthest from the fill inside the button.
        double strongest = 1;
        // The area is drawn in by 8 pixels at the sides and 3 above and below, so that the
        // button's edge and the bar behind it are not taken for part of the word.
        const QRect button = QRectF(start.topLeft() * shown.devicePixelRatio(), start.size() * shown.devicePixelRatio())
                                 .toAlignedRect()
                                 .adjusted(8, 3, -8, -3);
        // The highest ratio is kept because the smoothed edges of letters lie between the word's
        // colour and the fill. The search starts at 1, the ratio of two equal colours.
        for (int y = button.top(); y <= button.bottom(); ++y)
            for (int x = button.left(); x <= button.right(); ++x)
                strongest = std::max(strongest, Palette::contrastRatio(shown.pixelColor(x, y), fill));
        EXPECT_GE(strongest, Palette::kReadableContrast);
        picker_.reset();
        QCoreApplication::processEvents();
    }
}

TEST_F(RegionPickerTest, APickerDeletedWhileShowingRemovesItsOverlaysAndCallsNothing) {
    picker_->pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Start")), completion_);
    ASSERT_TRUE(showing());
    picker_.reset();
    QCoreApplication::processEvents();
    // Hidden widgets are in this list too, so a count of 0 shows that the overlays are destroyed
    // and not merely out of sight.
    int overlays = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<RegionOverlay*>(widget)) ++overlays;
    }
    EXPECT_EQ(overlays, 0);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "the keyboard goes with them";
    EXPECT_EQ(completions_, 0);
}

TEST_F(RegionPickerTest, APickerDeletedWhileTakingStillsWaitsUntilItsWorkerLetsGoOfTheService) {
    service_.holdBack = true;
    // The picker drops its completion first thing as it goes, before it
    // waits for its worker: the completion's last copy going marks the start.
    const auto going = std::make_shared<std::atomic<bool>>(false);
    // The mark holds a null pointer but still owns its deleter, which runs when the last copy of
    // the completion is destroyed and sets the flag. The flag is itself shared, so the thread
    // below can read it at any time.
    picker_->pick(true, RegionPicking::Confirmation::onRelease(),
                  [this, mark = std::shared_ptr<void>(nullptr, [going](void*) { *going = true; })](
                      std::optional<RegionPicking::Selection>) { ++completions_; });
    // The picker may be destroyed only after a grab has entered the service; otherwise there would
    // be no worker to wait for and the test would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return service_.inFlight.load() == 1; }));
    // The grab goes on only once the picker has begun to go: its owner
    // could destroy the service next.
    std::thread letGo([this, going] {
        // The wait ends after five seconds even if the flag is never set. The grab is then
        // released anyway, so a failure shows as a failed test and not as a hang.
        static_cast<void>(blockUntil([&going] { return going->load(); }, std::chrono::seconds(5)));
        service_.holdBack = false;
    });
    // This blocks the test's thread until the worker is done, which is why another thread has to
    // release the grab.
    picker_.reset();
    EXPECT_EQ(service_.inFlight.load(), 0) << "the worker still used the service";
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    letGo.join();
    QCoreApplication::processEvents();
    // A still that arrived during the destruction must not open an overlay afterwards, so the
    // waiting events have run before this look.
    for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<RegionOverlay*>(widget));
    EXPECT_EQ(completions_, 0);
}

TEST(RegionOptionsMenuTest, FreshDefaultsAndAChoiceFlipsTheSettingForEveryStore) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    // The menu gets no parent, so the unique_ptr is its sole owner.
    const std::unique_ptr<QMenu> menu(RegionOverlay::makeOptionsMenu(preferences, true, nullptr));
    QStringList headings, checked, unchecked;
    for (QAction* action : menu->actions()) {
        // A section heading in a QMenu is a separator that carries text; plain separators have
        // none and are passed over.
        if (action->isSeparator() && !action->text().isEmpty()) {
            headings.append(action->text());
        } else if (action->isCheckable()) {
            (action->isChecked() ? checked : unchecked).append(action->text());
        }
    }
    EXPECT_EQ(headings, (QStringList{"After the capture", "While choosing", "For recordings"}));
    EXPECT_EQ(checked, QStringList{"Freeze the screen"});
    EXPECT_EQ(unchecked, (QStringList{"Copy to the clipboard", "Add to Photos", "Hide desktop icons",
                                      "Silence notifications"}));
    for (QAction* action : menu->actions()) {
        // trigger() acts like a click: it flips the check mark and runs what is connected to the
        // action. One setting goes from off to on here and the other from on to off.
        if (action->text() == QStringLiteral("Copy to the clipboard")) action->trigger();
        if (action->text() == QStringLiteral("Freeze the screen")) action->trigger();
    }
    // A second object, built after the clicks, must see both changes, so they have to reach the
    // shared store and not just the object that the menu was given.
    const AppPreferences other(desktop);
    EXPECT_TRUE(other.screenshotCopiesToClipboard());
    EXPECT_FALSE(other.freezesScreenForRegion());
}

TEST(RegionOptionsMenuTest, HidingDesktopIconsIsOfferedOnlyWhereTheDesktopAllowsIt) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    // The setting is turned on first, so that a menu which shows it unchecked where icons cannot
    // be hidden would be noticed.
    preferences.setHidesDesktopIcons(true);
    for (const bool canHide : {true, false}) {
        SCOPED_TRACE(canHide ? "a desktop that can hide its icons" : "one that cannot");
        const std::unique_ptr<QMenu> menu(RegionOverlay::makeOptionsMenu(preferences, canHide, nullptr));
        QAction* hide = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Hide desktop icons")) hide = action;
        ASSERT_NE(hide, nullptr);
        EXPECT_EQ(hide->isEnabled(), canHide);
        EXPECT_TRUE(hide->isChecked()) << "the stored setting shows either way";
        // The limit applies to this one entry: the other choices must stay usable on both kinds of
        // desktop.
        for (QAction* action : menu->actions()) {
            if (action != hide && !action->isSeparator()) {
                EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
            }
        }
    }
}

}  // namespace
