#include "ui/sheets/popover.h"
#include "ui/tilt.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(Tilt, TurnsAboutTheCentreLineAndTheEdgeTurningAwayShrinksMoreWithStrongerPerspective) {
    const QSizeF item(100, 30);
    EXPECT_TRUE(Tilt::rotation(0, Tilt::Axis::vertical, item, 0.6).isIdentity());

    const QTransform turned = Tilt::rotation(-16, Tilt::Axis::vertical, item, 0.6);
    // The centre line stays where it is.
    EXPECT_EQ(turned.map(QPointF(0, 15)), QPointF(0, 15));
    // A negative angle sends the right edge away: it comes in and gets shorter; the left edge grows.
    const QPointF right = turned.map(QPointF(50, 15));
    const QPointF left = turned.map(QPointF(-50, 15));
    EXPECT_LT(right.x(), 50 * std::cos(16 * std::numbers::pi / 180));
    EXPECT_LT(right.y(), 15);
    EXPECT_GT(left.y(), 15);
    // Eye distance = larger side ÷ perspective: here 100 / 0.6.
    const double eye = 100 / 0.6;
    const double towards = 50 * std::sin(-16 * std::numbers::pi / 180);
    EXPECT_NEAR(right.y(), 15 * eye / (eye - towards), 1e-9);

    const double perspectives[] = {0.5, 0.6, 1};
    double previous = 15;
    for (const double p : perspectives) {
        const double y = Tilt::rotation(-16, Tilt::Axis::vertical, item, p).map(QPointF(50, 15)).y();
        EXPECT_LT(y, previous) << p;
        previous = y;
    }

    const QTransform tipped = Tilt::rotation(8, Tilt::Axis::horizontal, QSizeF(60, 60), 0.5);
    EXPECT_GT(tipped.map(QPointF(30, 30)).x(), 30) << "a positive angle brings the bottom edge closer";
    EXPECT_LT(tipped.map(QPointF(30, -30)).x(), 30);
}

TEST(Popover, PlacedCentredOnTheAnchorOnItsSideAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(240, 100);
    struct Case {
        QRect anchor;
        Popover::Side side;
        QPoint topLeft;
        double arrowX;
    };
    const Case cases[] = {
        {{450, 300, 100, 30}, Popover::Side::below, {380, 330}, 120},
        {{450, 300, 100, 30}, Popover::Side::above, {380, 200}, 120},
        // At the right edge it moves in; the arrow still points at the anchor.
        {{940, 300, 40, 30}, Popover::Side::below, {756, 330}, 204},
        // At the left edge the arrow keeps clear of the corner.
        {{0, 300, 10, 30}, Popover::Side::below, {4, 330}, Popover::kCornerRadius + Popover::kArrowWidth / 2},
        // No room above: it stays on the screen.
        {{450, 40, 100, 30}, Popover::Side::above, {380, 0}, 120},
    };
    for (const Case& c : cases) {
        const Popover::Placement placement = Popover::place(c.anchor, size, c.side, screen);
        EXPECT_EQ(placement.frame, QRect(c.topLeft, size)) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_DOUBLE_EQ(placement.arrowX, c.arrowX) << c.anchor.x() << "," << c.anchor.y();
    }
}

TEST(Popover, AClickOutsideOrItsAnchorGoingAwayClosesItOnce) {
    QWidget window;
    window.resize(400, 300);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(150, 200, 80, 30);
    window.show();

    auto* popover = new Popover(anchor, Popover::Side::above, 240, WindowSession::x11);
    popover->setContent(new QLabel(QStringLiteral("Some words to read")));
    QSignalSpy closed(popover, &Popover::closed);
    popover->open();
    ASSERT_TRUE(popover->isOpen());
    EXPECT_EQ(popover->width(), 240);
    EXPECT_GT(popover->height(), Popover::kArrowHeight);
    EXPECT_EQ(popover->windowType(), Qt::Popup);

    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(closed.count(), 1);

    popover->open();
    anchor->hide();
    EXPECT_FALSE(popover->isOpen());
    EXPECT_EQ(closed.count(), 2);

    anchor->show();
    popover->open();
    QPointer<Popover> watched(popover);
    delete anchor;
    EXPECT_TRUE(watched.isNull()) << "it goes with its anchor";
}

// Under X11 the popover is moved back inside the screen; on Wayland the
// application cannot know where its windows are, so it asks for the place
// the anchor gives and leaves keeping it on the screen to the compositor.
TEST(Popover, OnlyWhereTheApplicationPlacesWindowsIsThePopoverMovedInsideTheScreen) {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 120);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(150, 80, 40, 30);
    const QRect available = window.screen()->availableGeometry();
    // The window's right edge on the screen's: a popover centred on the anchor runs off it.
    window.move(available.right() + 1 - window.width(), available.top() + 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* name;
        WindowSession session;
        bool keptInside;
    };
    const Case cases[] = {{"X11", WindowSession::x11, true}, {"Wayland", WindowSession::wayland, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* popover = new Popover(anchor, Popover::Side::below, 240, c.session);
        popover->setContent(new QLabel(QStringLiteral("Some words to read")));
        popover->open();
        const int anchorMiddle = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0)).x();
        if (c.keptInside) {
            EXPECT_EQ(popover->geometry().right(), available.right() - Popover::kScreenMargin);
        } else {
            EXPECT_EQ(popover->geometry().center().x(), anchorMiddle - 1) << "centred on the anchor";
            EXPECT_GT(popover->geometry().right(), available.right());
        }
        delete popover;
    }
}

TEST(Popover, AnOwnerClosedPopoverTakesNoInput) {
    QWidget anchor;
    Popover popover(&anchor, Popover::Side::below, 260, WindowSession::x11, Popover::Dismissal::byOwner);
    EXPECT_EQ(popover.windowType(), Qt::ToolTip) << "no pointer grab";
    EXPECT_TRUE(popover.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(popover.testAttribute(Qt::WA_ShowWithoutActivating));
}

}  // namespace
