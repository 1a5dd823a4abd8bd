#include "gallery_ui/banded_paint.h"
#include "gallery_ui/gallery_capsule.h"
#include "gallery_ui/shelf_picker.h"

#include <QImage>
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
        EXPECT_EQ(banded.paints, (c.height + BandedPaint::kScrollBarRows - 1) / BandedPaint::kScrollBarRows);
    }
}

}  // namespace

namespace {

TEST(BandedPaint, AntiAliasedEdgesDrawAsWithoutBands) {
    for (int rows : {4, 6, 8, 12}) {
        ShelfPicker plainPicker, bandedPicker;
        GalleryCapsule plainCapsule(QStringLiteral("Delete")), bandedCapsule(QStringLiteral("Delete"));
        for (GalleryCapsule* capsule : {&plainCapsule, &bandedCapsule}) {
            capsule->setColours(Qt::red, QColor(255, 0, 0, 30));
            capsule->resize(capsule->sizeHint());
        }
        for (ShelfPicker* picker : {&plainPicker, &bandedPicker}) picker->resize(picker->sizeHint());
        BandedPaint::apply(bandedPicker, rows);
        BandedPaint::apply(bandedCapsule, rows);
        EXPECT_TRUE(bandedPicker.grab().toImage() == plainPicker.grab().toImage()) << rows;
        EXPECT_TRUE(bandedCapsule.grab().toImage() == plainCapsule.grab().toImage()) << rows;
    }
}

}  // namespace

namespace {

// Painted on screen (through the window's backing store rather than grab()).
TEST(BandedPaint, OnScreenTheBandsDrawAsWithoutThem) {
    const auto shown = [](bool banded) {
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen, false);
        window.resize(300, 400);
        auto* bar = new CountingBar;
        bar->setParent(&window);
        bar->setRange(0, 100'000);
        bar->setPageStep(400);
        bar->setValue(40'000);
        bar->setGeometry(280, 0, 20, 400);
        auto* picker = new ShelfPicker(&window);
        picker->setGeometry(QRect(QPoint(10, 10), picker->sizeHint()));
        auto* capsule = new GalleryCapsule(QStringLiteral("Delete"), &window);
        capsule->setColours(Qt::red, QColor(255, 0, 0, 30));
        capsule->setGeometry(QRect(QPoint(10, 60), capsule->sizeHint()));
        if (banded) {
            BandedPaint::apply(*bar, BandedPaint::kScrollBarRows);
            BandedPaint::apply(*picker, 8);
            BandedPaint::apply(*capsule, 8);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        bar->paints = 0;
        window.repaint();
        EXPECT_EQ(bar->paints, banded ? 5 : 1);
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    const QImage plain = shown(false);
    EXPECT_FALSE(plain.isNull());
    EXPECT_TRUE(shown(true) == plain);
}

}  // namespace
