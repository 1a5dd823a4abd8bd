#include "ui/painting/banded_paint.h"

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

class CountingBar final : public QScrollBar {
public:
    CountingBar() : QScrollBar(Qt::Vertical) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QScrollBar::paintEvent(event);
    }
};

// A banded scroll bar is drawn pixel for pixel as the application style draws
// a plain one: at the tab's heights, scrolled to the top, the middle and the
// end, with a short and a long handle; a tall one in several paints.
TEST(BandedPaint, AScrollBarDrawsAsAPlainOne) {
    struct Case {
        int height, maximum, page, value;
    };
    const Case cases[] = {
        {900, 2'000'000, 900, 0},      {900, 2'000'000, 900, 1'000'000}, {900, 2'000'000, 900, 2'000'000},
        {800, 600, 800, 300},          {161, 1000, 100, 500},           {80, 1000, 100, 999},
        {1357, 40'000, 1357, 12'345},
    };
    for (const Case& c : cases) {
        CountingBar plain;
        CountingBar banded;
        BandedPaint::apply(banded, BandedPaint::kScrollBarRows);
        for (QScrollBar* bar : {&plain, &banded}) {
            bar->setRange(0, c.maximum);
            bar->setPageStep(c.page);
            bar->setValue(c.value);
            bar->resize(bar->sizeHint().width(), c.height);
        }
        const QImage expected = plain.grab().toImage();
        EXPECT_TRUE(banded.grab().toImage() == expected) << "height " << c.height << ", value " << c.value;
        EXPECT_EQ(plain.paints, 1);
        if (banded.devicePixelRatio() == 1.0) {
            EXPECT_EQ(banded.paints, (c.height + BandedPaint::kScrollBarRows - 1) / BandedPaint::kScrollBarRows);
        }
    }
}

}  // namespace

namespace {

// A translucent anti-aliased capsule with a hairline, and a title over it:
// drawn in one piece, or its capsule in bands.
class Capsule final : public QWidget {
public:
    explicit Capsule(int bandRows) : bandRows_(bandRows) { resize(120, 29); }
    int draws = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto draw = [this](QPainter& painter) {
            ++draws;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0, 0, 0, 40), 0.6));
            painter.setBrush(QColor(255, 0, 0, 30));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3), 14.2, 14.2);
        };
        if (bandRows_ > 0) {
            BandedPaint::paint(*this, bandRows_, draw);
        } else {
            QPainter painter(this);
            draw(painter);
        }
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Delete"));
    }

private:
    const int bandRows_;
};

TEST(BandedPaint, AntiAliasedEdgesDrawAsWithoutBands) {
    Capsule plain(0);
    const QImage expected = plain.grab().toImage();
    for (int rows : {4, 8, 10, 28}) {
        Capsule banded(rows);
        EXPECT_TRUE(banded.grab().toImage() == expected) << rows << " rows a band";
        if (banded.devicePixelRatio() == 1.0) {
            EXPECT_EQ(banded.draws, (29 + rows - 1) / rows);
        }
    }
}

}  // namespace

namespace {

// Painted on screen (through the window's backing store rather than grab()).
TEST(BandedPaint, OnScreenTheBandsDrawAsWithoutThem) {
    const auto shown = [](bool banded) {
        QWidget window;
        window.resize(300, 400);
        auto* bar = new CountingBar;
        bar->setParent(&window);
        bar->setRange(0, 100'000);
        bar->setPageStep(400);
        bar->setValue(40'000);
        bar->setGeometry(280, 0, 20, 400);
        auto* capsule = new Capsule(banded ? 8 : 0);
        capsule->setParent(&window);
        capsule->move(10, 60);
        if (banded) BandedPaint::apply(*bar, BandedPaint::kScrollBarRows);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        bar->paints = 0;
        capsule->draws = 0;
        window.repaint();
        const bool inBands = banded && window.devicePixelRatio() == 1.0;  // a scaled screen paints whole
        EXPECT_EQ(bar->paints, inBands ? 5 : 1);
        EXPECT_EQ(capsule->draws, inBands ? 4 : 1);
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    const QImage plain = shown(false);
    EXPECT_FALSE(plain.isNull());
    EXPECT_TRUE(shown(true) == plain);
}

}  // namespace
