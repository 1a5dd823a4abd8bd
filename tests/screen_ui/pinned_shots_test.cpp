// Pinned shots, offscreen: one panel per shot, placement, level, copy, drag
// data and the move handle.
#include "panels_rig.h"
#include "screen_ui/pinned_shot.h"
#include "screen_ui/pinned_window_controller.h"
#include "ui/controls/file_drag.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pins made-up shots through a PinnedWindowController and checks the panels that result, driving
// their views with synthetic mouse events. The controller gets the pointer and opens files through
// hooks that capture the fixture, so a test steers placement by changing pointer_ and reads opened
// files from opened_. Pins are looked up by shot id, panel() for the window and view() for the
// widget that takes the clicks. The zero time scale is set before anything else is built, and
// pins_ follows rig_ because it is given the rig's preferences.
class PinnedShotsTest : public ::testing::Test {
protected:

    // Sends a mouse event to the view at a point of the view, with the global position it has.
    static void send(PinnedShot* view, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        // Mapped anew for each event, so the global position follows a panel that has moved since
        // the last one.
        const QPointF global = view->mapToGlobal(local);
        // `buttons` is the state after the event: still the left button for a press or a move,
        // none for a release.
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    ScopedTimeScale time_{0};
    PanelsRig rig_;
    PinnedWindowController pins_{rig_.preferences,
                                 {[this] { return pointer_; }, [this](const QString& file) { opened_.append(file); }, WindowSession::x11}};
    QPoint pointer_{200, 150};
    QStringList opened_;
};

TEST_F(PinnedShotsTest, APinnedShotGetsOnePanelBroughtForwardUnmoved) {
    const Screenshot::Shot shot = PanelsRig::madeUpShot(QSize(1120, 840));
    pins_.pin(shot, ColorScheme::dark);
    FloatingPanel* panel = pins_.panel(shot.id);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // 1120 x 840 comes out at half size, while the 400 x 200 shot of the resize test starts at
    // full size: large pictures are scaled down, not all pictures halved.
    EXPECT_EQ(panel->size(), QSize(560, 420));
    EXPECT_EQ(panel->level(), FloatingPanel::Level::floating);
    EXPECT_EQ(Palette::colorSchemeOf(panel), ColorScheme::dark);

    // An offset no placement would give. Placed again for the pointer at (10, 10), the panel would
    // land on (30, 30) instead.
    panel->move(panel->pos() + QPoint(5, 7));
    const QPoint moved = panel->pos();
    pointer_ = {10, 10};
    pins_.pin(shot, ColorScheme::light);
    EXPECT_EQ(pins_.pinnedShots(), QList<QUuid>{shot.id});
    EXPECT_EQ(pins_.panel(shot.id), panel);
    EXPECT_EQ(panel->pos(), moved);
    EXPECT_EQ(Palette::colorSchemeOf(panel), ColorScheme::dark);

    // Closed and pinned again: a new panel at the pointer of this moment.
    pins_.close(shot.id);
    EXPECT_TRUE(pins_.pinnedShots().isEmpty());
    pins_.pin(shot, ColorScheme::light);
    ASSERT_NE(pins_.panel(shot.id), nullptr);
    // The pointer at (10, 10) plus the offset of 20 each way; with no other pin open there is no
    // cascade step to add.
    EXPECT_EQ(pins_.panel(shot.id)->pos(), QPoint(30, 30));
}

TEST_F(PinnedShotsTest, PinsCascadeAndTheLevelButtonTogglesFloating) {
    QList<Screenshot::Shot> shots;
    for (int i = 0; i < 3; ++i) {
        shots.append(PanelsRig::madeUpShot(QSize(300, 200)));
        pins_.pin(shots.last(), ColorScheme::light);
    }
    // Each open pin shifts the next by 26, so the third lies 20 + 2 * 26 = 72 from the pointer, at
    // (272, 222).
    EXPECT_EQ(pins_.panel(shots.at(2).id)->pos(), pointer_ + QPoint(20 + 52, 20 + 52));
    EXPECT_EQ(pins_.pinnedShots().size(), 3);

    PinnedShot* view = pins_.view(shots.first().id);
    FloatingPanel* panel = pins_.panel(shots.first().id);
    view->setHovering(true);
    const QPoint level = view->controlRect(PinnedShot::Control::pinToggle).center().toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, level);
    EXPECT_EQ(panel->level(), FloatingPanel::Level::normal);
    QTest::mouseClick(view, Qt::LeftButton, {}, level);
    EXPECT_EQ(panel->level(), FloatingPanel::Level::floating);

    // This closes the pin that view and panel belong to, so neither may be used from here on. The
    // other two keep the order they were pinned in.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->controlRect(PinnedShot::Control::close).center().toPoint());
    EXPECT_EQ(pins_.pinnedShots(), (QList<QUuid>{shots.at(1).id, shots.at(2).id}));
    // A double click on the picture opens the file.
    PinnedShot* second = pins_.view(shots.at(1).id);
    QTest::mouseDClick(second, Qt::LeftButton, {}, second->rect().center());
    EXPECT_EQ(opened_, QStringList{shots.at(1).url});
}

TEST_F(PinnedShotsTest, TheCheckMarkLastsItsTimeAndASecondCopyDoesNotExtendIt) {
    // Replaces the fixture's scale of 0, under which the mark would have no time to be seen.
    const ScopedTimeScale time(0.2);  // 1.4 s take 280 ms
    const Screenshot::Shot shot = PanelsRig::madeUpShot(QSize(300, 200));
    pins_.pin(shot, ColorScheme::light);
    PinnedShot* view = pins_.view(shot.id);
    EXPECT_EQ(view->copySymbol(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(view->copyTooltip(), QStringLiteral("Copy"));
    QElapsedTimer clock;
    // Started before the copy, so the time measured at the end covers the whole life of the mark.
    clock.start();
    view->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), shot.image.size());
    EXPECT_EQ(view->copySymbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(view->copyTooltip(), QStringLiteral("Copied"));
    // A second copy while the mark shows, made while time runs five hundred
    // times slower: extended, the mark would stay for minutes.
    ASSERT_TRUE(view->isCopied());
    {
        // At this scale the 1.4 s would take 140 s. The scope ends before the wait, which runs at
        // 0.2 again.
        const ScopedTimeScale slow(100);
        view->copy();
    }
    ASSERT_TRUE(spinUntil([&] { return !view->isCopied(); })) << "the second copy extended the check mark";
    EXPECT_GE(clock.elapsed(), 280);
}

TEST_F(PinnedShotsTest, TheDragDataIsTheFile) {
    const std::unique_ptr<QMimeData> data(FileDrag::mimeData(QStringLiteral("/tmp/Orlune Screenshot 1.png")));
    ASSERT_EQ(data->urls().size(), 1);
    // The URL form has its spaces percent-encoded, while the text form keeps the plain path.
    EXPECT_EQ(data->urls().first(), QUrl(QStringLiteral("file:///tmp/Orlune%20Screenshot%201.png")));
    EXPECT_EQ(data->text(), QStringLiteral("/tmp/Orlune Screenshot 1.png"));
}

TEST_F(PinnedShotsTest, AHandleMovesItsOwnPin) {
    const Screenshot::Shot first = PanelsRig::madeUpShot(QSize(300, 200));
    const Screenshot::Shot second = PanelsRig::madeUpShot(QSize(300, 200));
    pins_.pin(first, ColorScheme::light);
    pins_.pin(second, ColorScheme::light);
    FloatingPanel* firstPanel = pins_.panel(first.id);
    FloatingPanel* secondPanel = pins_.panel(second.id);
    const QPoint firstAt = firstPanel->pos();
    const QPoint secondAt = secondPanel->pos();

    PinnedShot* view = pins_.view(second.id);
    view->setHovering(true);
    const QPointF handle = view->controlRect(PinnedShot::Control::move).center();
    send(view, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    send(view, QEvent::MouseMove, handle + QPointF(40, 25), Qt::LeftButton);
    // Once the panel has followed the move, this same view point maps another (40, 25) further on.
    // The release must not be taken as a second move, or the pin would end up (80, 50) away.
    send(view, QEvent::MouseButtonRelease, handle + QPointF(40, 25), Qt::NoButton);
    EXPECT_EQ(secondPanel->pos(), secondAt + QPoint(40, 25));
    EXPECT_EQ(firstPanel->pos(), firstAt);
}

TEST_F(PinnedShotsTest, TheEdgesResizeKeepingTheShotsProportions) {
    const Screenshot::Shot shot = PanelsRig::madeUpShot(QSize(400, 200));
    pins_.pin(shot, ColorScheme::light);
    FloatingPanel* panel = pins_.panel(shot.id);
    PinnedShot* view = pins_.view(shot.id);
    const QPoint topLeft = panel->pos();
    // Two pixels inside the right edge at half height, (398, 100), far enough from the top and
    // bottom that no corner is meant.
    const QPointF edge(view->width() - 2, view->height() / 2.0);
    EXPECT_EQ(view->edgesAt(edge), Qt::RightEdge);
    send(view, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    send(view, QEvent::MouseMove, edge + QPointF(-100, 0), Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, edge + QPointF(-100, 0), Qt::NoButton);
    // The width follows the pointer, 400 - 100 = 300, and the height follows from the 2:1 shape,
    // 150. The top left corner stays because only the right edge was dragged.
    EXPECT_EQ(panel->size(), QSize(300, 150));
    EXPECT_EQ(panel->pos(), topLeft);
}

}  // namespace
