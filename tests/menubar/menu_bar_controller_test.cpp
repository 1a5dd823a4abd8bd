// The tray item and its panel with a fake item and the real models.
#include "fake_status_item.h"
#include "menubar/menu_bar_animator.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_holder.h"
#include "menubar/menu_bar_panel.h"
#include "menubar/menu_row.h"
#include "menubar_models.h"
#include "platform/desktop/activation_policy.h"
#include "support/spin_until.h"
#include "ui/sheets/floating_panel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a real MenuBarController over the shared test models, with a fake tray item supplied
// through the makeItem hook. Each test builds a ControllerRig, changes a preference or emits one
// of the fake item's signals, then reads the controller's item, panel or animator. Where the
// preference is switched during a test, MenuBarHolder::syncVisibility carries the change to the
// controller. The models are declared before the controller, so they outlive it. The hooks capture
// the rig's address, so a rig has to stay where it was built.
struct ControllerRig {
    MenubarModels m;
    QList<FakeStatusItem*> made;
    QStringList hookCalls;
    std::unique_ptr<MenuBarController> controller;

    explicit ControllerRig(bool enabled = true, bool host = true) {
        m.preferences.setMenuBarEnabled(enabled);
        MenuBarController::Hooks hooks;
        hooks.makeItem = [this] {
            auto item = std::make_unique<FakeStatusItem>();
            // This rectangle is what the placement test counts from: top 2 plus height 22 is the
            // item's lower edge at 24.
            item->geometry_ = QRect(950, 2, 20, 22);
            // Noted before ownership moves to the caller. An entry can outlive its item, so the
            // tests read only how many were made and never follow the pointers.
            made.append(item.get());
            return std::unique_ptr<StatusItem>(std::move(item));
        };
        hooks.hostPresent = host;
        hooks.foreground = [] { return QColor(Qt::white); };
        hooks.activate = [this] { hookCalls << "activate"; };
        hooks.publish = [this] { hookCalls << "publish"; };
        hooks.quit = [this] { hookCalls << "quit"; };
        controller = std::make_unique<MenuBarController>(m.models(), std::move(hooks));
    }

    // The cast holds because makeItem above hands out nothing but FakeStatusItem. A null item
    // stays null, so tests can still check for its absence.
    FakeStatusItem* item() const { return static_cast<FakeStatusItem*>(controller->item()); }
};

TEST(MenuBarController, DisabledAtStartThereIsNoItemAndTheTaskbarStays) {
    ControllerRig rig(false);
    EXPECT_EQ(rig.controller->item(), nullptr);
    EXPECT_TRUE(rig.made.isEmpty());
    ActivationPolicy policy;
    MenuBarHolder holder(policy, rig.m.preferences);
    holder.setController(rig.controller.get());
    holder.applyDockVisibility(true);
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::regular);
    // Turned on, the item comes with the current glyph.
    rig.m.preferences.setMenuBarEnabled(true);
    // The holder compares the preference with the controller's state here; the item is read only
    // after this call.
    holder.syncVisibility();
    ASSERT_NE(rig.item(), nullptr);
    EXPECT_FALSE(rig.item()->icon().isNull());
    EXPECT_EQ(rig.item()->toolTip(), QStringLiteral("Orlune"));
}

TEST(MenuBarController, WithoutATrayHostThereIsNoItemUntilOneComes) {
    ControllerRig rig(true, false);
    EXPECT_EQ(rig.controller->item(), nullptr);
    QSignalSpy changes(rig.controller.get(), &MenuBarController::itemChanged);
    QSignalSpy hosts(rig.controller.get(), &MenuBarController::hostPresentChanged);
    rig.controller->setHostPresent(true);
    // The repeated value is deliberate: it must neither announce the host again nor count as
    // another item change below.
    rig.controller->setHostPresent(true);
    ASSERT_NE(rig.item(), nullptr);
    ASSERT_EQ(hosts.size(), 1) << "the same host is no change";
    EXPECT_TRUE(hosts[0][0].toBool());
    rig.controller->togglePanel();
    ASSERT_TRUE(rig.controller->panel());
    // The host goes: item and panel go with it, and the taskbar is told.
    rig.controller->setHostPresent(false);
    EXPECT_EQ(rig.controller->item(), nullptr);
    EXPECT_FALSE(rig.controller->panel());
    // One change for the item that came and one for the item that went, so the second entry has to
    // carry false.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[1][0].toBool());
}

TEST(MenuBarController, SwitchedOffWithThePanelOpenEverythingGoesAndComesBack) {
    ControllerRig rig;
    ActivationPolicy policy;
    MenuBarHolder holder(policy, rig.m.preferences);
    holder.setController(rig.controller.get());
    rig.m.preferences.setMenuBarAnimates(true);
    // The animation setting is taken up before the switch-off, so that the animator is known to
    // run and its stopping means something.
    rig.controller->refreshIcon();
    ASSERT_TRUE(rig.controller->animator().isAnimating());
    rig.controller->togglePanel();
    QPointer<FloatingPanel> panel = rig.controller->panel();
    ASSERT_TRUE(panel);

    rig.m.preferences.setMenuBarEnabled(false);
    holder.syncVisibility();
    EXPECT_EQ(rig.controller->item(), nullptr);
    EXPECT_FALSE(rig.controller->animator().isAnimating());
    EXPECT_FALSE(rig.controller->panel());
    // No event loop is running between these lines, so the deferred deletion is delivered by hand.
    // Without it the QPointer would still see the closed panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    // The outside-click watch went with the panel: a press elsewhere does nothing.
    QWidget other;
    other.show();
    QTest::mousePress(&other, Qt::LeftButton);

    rig.m.preferences.setMenuBarEnabled(true);
    holder.syncVisibility();
    ASSERT_NE(rig.item(), nullptr);
    // One item from the rig's construction and one from switching back on: the item is made anew,
    // not kept hidden.
    EXPECT_EQ(rig.made.size(), 2);
    EXPECT_FALSE(rig.item()->icon().isNull());
    EXPECT_TRUE(rig.controller->animator().isAnimating());
}

TEST(MenuBarController, RecordingChangesTooltipAndGlyphWithoutACallFromTheRecorder) {
    // A recorder whose stream is the fake: it really records, of nothing.
    ControllerRig rig;
    ASSERT_NE(rig.item(), nullptr);
    EXPECT_EQ(rig.item()->toolTip(), QStringLiteral("Orlune"));
    // The icon was already set when the item was made, so only a rise above this count shows a
    // redraw.
    const int before = rig.item()->iconChanges;
    // The recorder's flag is only announced; the controller reads it itself.
    Q_EMIT rig.m.recorder.isRecordingChanged(true);
    spinUntil([&] { return rig.item()->iconChanges > before; });
    EXPECT_GT(rig.item()->iconChanges, before);
    ASSERT_TRUE(rig.controller->animator().look());
    // No recording was started here although the signal said true, so the look is compared with
    // the recorder's own flag and not with the signal's argument.
    EXPECT_EQ(rig.controller->animator().look()->recording, rig.m.recorder.isRecording());
}

TEST(MenuBarController, TheIconCommandRedraws) {
    ControllerRig rig;
    rig.m.preferences.setMenuBarIcon(MenuBarIcon::horse);
    rig.m.preferences.setRunnerTint(RunnerTint::custom);
    rig.m.preferences.setRunnerColour(QStringLiteral("3366CC"));
    // Posted after all three settings are stored, so the redraw that it asks for finds the runner,
    // the tint and the colour together.
    rig.m.commands.post(AppNotification::orluneMenuBarIconChanged);
    spinUntil([&] { return rig.controller->animator().look()->runner == MenuBarIcon::horse; });
    EXPECT_EQ(rig.controller->animator().look()->tint, QStringLiteral("custom:3366CC"));
}

TEST(MenuBarController, TwoOpeningsMakeTwoWindowsAndClicksElsewhereClose) {
    ControllerRig rig;
    rig.controller->togglePanel();
    QPointer<FloatingPanel> first = rig.controller->panel();
    ASSERT_TRUE(first);
    EXPECT_EQ(rig.controller->panelView()->width(), MenuBarPanel::kWidth);
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    // A click inside keeps it open.
    QTest::mousePress(rig.controller->panelView(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.controller->panel(), first.data());
    // The item again closes it.
    Q_EMIT rig.item()->activated();
    EXPECT_FALSE(rig.controller->panel());
    Q_EMIT rig.item()->activated();
    QPointer<FloatingPanel> second = rig.controller->panel();
    ASSERT_TRUE(second);
    // Closing leaves the first window to a deferred deletion, which has to be delivered before its
    // QPointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(second.data(), first.data());
    // A press in another of our windows closes it.
    QWidget other;
    other.show();
    QTest::mousePress(&other, Qt::RightButton);
    spinUntil([&] { return !rig.controller->panel(); });
    EXPECT_FALSE(rig.controller->panel());
    // The item's activation that the same press brings is not a reopening.
    Q_EMIT rig.item()->activated();
    // Without this rule a click on the item meant to close the panel would close it by the press
    // and open it again by the activation.
    EXPECT_FALSE(rig.controller->panel());
}

TEST(MenuBarController, ThePanelOpensUnderTheItemInsideTheScreen) {
    ControllerRig rig;
    rig.controller->togglePanel();
    const FloatingPanel* panel = rig.controller->panel();
    ASSERT_TRUE(panel);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(panel->x(), available.x() + 8);
    EXPECT_LE(panel->x() + panel->width(), available.x() + available.width() - 8);
    // Item top 2, height 22 and a gap of 6 give 30. The x position is only bounded by the 8 pixel
    // margins, as it depends on the screen the test runs on.
    EXPECT_EQ(panel->y(), 2 + 22 + 6);
}

TEST(MenuBarController, TheItemsMenuOpensAndQuits) {
    ControllerRig rig;
    Q_EMIT rig.item()->openRequested();
    Q_EMIT rig.item()->quitRequested();
    // Comparing the whole list also proves the order and that publish was not called.
    EXPECT_EQ(rig.hookCalls, (QStringList{"activate", "quit"}));
}

}  // namespace
