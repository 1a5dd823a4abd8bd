// A window's first paint held back until its content is ready, for at most a
// time limit, and never a window already on screen.
#include "ui/first_paint_hold.h"

#include "support/spin_until.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QColor kContent(200, 30, 40);

// Paints itself kContent, and counts its paints.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), kContent);
    }
};

bool exposed(const QWidget& window) { return window.windowHandle() && window.windowHandle()->isExposed(); }

TEST(FirstPaintHold, NothingPaintsUntilTheHoldEnds) {
    enum class End { released, limitPassed, holdGone };
    struct Case {
        const char* what;
        End end;
        std::chrono::milliseconds limit;
    };
    const Case cases[] = {
        {"released", End::released, 60s},
        {"its limit passed", End::limitPassed, 2s},
        {"the hold gone", End::holdGone, 60s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintCounter window;
        window.resize(200, 150);
        auto hold = std::make_unique<FirstPaintHold>(&window, c.limit);
        ASSERT_TRUE(hold->isHolding());
        window.show();
        ASSERT_TRUE(spinUntil([&] { return exposed(window); }));
        spinUntil([] { return false; }, 100ms);
        EXPECT_EQ(window.paints, 0) << "painted while held";
        ASSERT_NE(window.backingStore(), nullptr);
        EXPECT_EQ(window.backingStore()->size(), window.size()) << "the backing store is made while the window waits";

        if (c.end == End::released) hold->release();
        if (c.end == End::holdGone) hold.reset();
        EXPECT_TRUE(spinUntil([&] { return window.paints > 0; })) << "no paint after the hold";
        EXPECT_TRUE(window.updatesEnabled());
        EXPECT_TRUE(!hold || !hold->isHolding());
        // What is on screen is the window's own paint, not what the backing store was made with.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), kContent);
    }
}

TEST(FirstPaintHold, AWindowAlreadyOnScreenIsNotHeld) {
    PaintCounter window;
    window.resize(200, 150);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return exposed(window) && window.paints > 0; }));

    const FirstPaintHold hold(&window, 60s);
    EXPECT_FALSE(hold.isHolding());
    EXPECT_TRUE(window.updatesEnabled());
    window.update();
    const int before = window.paints;
    EXPECT_TRUE(spinUntil([&] { return window.paints > before; }));
}

TEST(FirstPaintHold, AWindowGoneBeforeTheHoldEndsIsLeftAlone) {
    auto window = std::make_unique<PaintCounter>();
    FirstPaintHold hold(window.get(), 60s);
    window->show();
    window.reset();
    hold.release();
    EXPECT_FALSE(hold.isHolding());
}

// A hold owned by a widget inside the window, as the camera's picture area
// owns one, goes with the window it holds.
TEST(FirstPaintHold, AWindowTornDownWithItsHoldInsideIsLeftAlone) {
    class HoldingChild : public QWidget {
    public:
        explicit HoldingChild(QWidget* window) : QWidget(window), hold(window, 60s) {}
        FirstPaintHold hold;
    };
    auto window = std::make_unique<PaintCounter>();
    auto* child = new HoldingChild(window.get());
    ASSERT_TRUE(child->hold.isHolding());
    window->show();
    ASSERT_TRUE(spinUntil([&] { return exposed(*window); }));
    window.reset();
}

}  // namespace
