#include "camera_ui/bands/layer_cache.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A control that counts its paints and fills itself with a colour.
class Swatch : public QWidget {
public:
    using QWidget::QWidget;
    QColor colour = Qt::red;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// A window with a picture under a group of controls: the picture is repainted
// as a camera frame would be, the group keeps its drawing in a LayerCache.
class LayerCacheTest : public ::testing::Test {
protected:
    LayerCacheTest() {
        window_.resize(200, 120);
        picture_->setGeometry(0, 0, 200, 120);
        group_->setGeometry(20, 20, 120, 60);
        control_->setGeometry(10, 10, 40, 40);
        group_->colour = QColor(0, 0, 255, 128);
        cache_ = new LayerCache(group_);
        window_.show();
        settle();
    }

    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Paints after the picture under the group was repainted once.
    void repaintPicture() {
        picture_->colour = picture_->colour == Qt::black ? Qt::white : Qt::black;
        picture_->repaint();
        settle();
    }
    QRgb shown(QPoint at) { return window_.grab().toImage().pixel(at); }

    QWidget window_;
    Swatch* picture_ = new Swatch(&window_);
    Swatch* group_ = new Swatch(&window_);
    Swatch* control_ = new Swatch(group_);
    LayerCache* cache_ = nullptr;
};

TEST_F(LayerCacheTest, APictureRepaintedUnderTheGroupDoesNotRedrawIt) {
    repaintPicture();
    const int groupPaints = group_->paints, controlPaints = control_->paints;
    const int picturePaints = picture_->paints;
    for (int i = 0; i < 5; ++i) repaintPicture();
    EXPECT_GE(picture_->paints, picturePaints + 5);
    EXPECT_EQ(group_->paints, groupPaints);
    EXPECT_EQ(control_->paints, controlPaints);
    // Still blended over the picture as it is now.
    picture_->colour = Qt::white;
    picture_->repaint();
    settle();
    const QColor overWhite = QColor::fromRgb(shown(QPoint(25, 25)));
    picture_->colour = Qt::black;
    picture_->repaint();
    settle();
    const QColor overBlack = QColor::fromRgb(shown(QPoint(25, 25)));
    EXPECT_NE(overWhite, overBlack);
    EXPECT_GT(overWhite.blue(), 200);
    EXPECT_NEAR(overBlack.blue(), 128, 2);
    EXPECT_EQ(QColor::fromRgb(shown(QPoint(40, 40))), QColor(Qt::red));  // the opaque control
}

// Each way a control changes draws the group again, once, with what it shows now.
TEST_F(LayerCacheTest, TheGroupIsDrawnAgainWhenOneOfItsWidgetsChanges) {
    struct Case {
        const char* name;
        std::function<void()> change;
        QPoint probe;
        QColor expected;
    };
    const std::vector<Case> cases = {
        {"a control asks for a repaint",
         [this] {
             control_->colour = Qt::green;
             control_->update();
         },
         QPoint(40, 40), QColor(Qt::green)},
        {"a control is hidden", [this] { control_->hide(); }, QPoint(40, 40), QColor()},
        {"a control is shown again", [this] { control_->show(); }, QPoint(40, 40), QColor(Qt::green)},
        {"a control moves", [this] { control_->move(70, 10); }, QPoint(100, 40), QColor(Qt::green)},
        {"the group is resized", [this] { group_->resize(160, 80); }, QPoint(170, 90), QColor()},
        {"a control is added",
         [this] {
             auto* added = new Swatch(group_);
             added->colour = Qt::yellow;
             added->setGeometry(5, 50, 10, 10);
             added->show();
         },
         QPoint(30, 75), QColor(Qt::yellow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        repaintPicture();
        const int before = group_->paints;
        c.change();
        settle();
        repaintPicture();
        EXPECT_GT(group_->paints, before);
        if (c.expected.isValid()) {
            EXPECT_EQ(QColor::fromRgb(shown(c.probe)), c.expected);
        }
        const int after = group_->paints;
        repaintPicture();
        EXPECT_EQ(group_->paints, after) << "drawn again with nothing changed";
    }
}

// The group's menus are windows of their own: what happens to one while it
// is closed (the application's palette reaching it late, a new size) leaves
// the group's picture as it is.
TEST_F(LayerCacheTest, TheGroupsMenusDoNotRedrawIt) {
    auto* menu = new QMenu(control_);
    menu->addAction(QStringLiteral("Item"));
    repaintPicture();
    const int before = group_->paints;
    QCoreApplication::postEvent(menu, new QEvent(QEvent::ApplicationPaletteChange));
    menu->resize(80, 40);
    settle();
    repaintPicture();
    EXPECT_EQ(group_->paints, before);
}

TEST_F(LayerCacheTest, OpacityFadesTheGroupWithoutRedrawingIt) {
    repaintPicture();
    const int before = control_->paints;
    picture_->colour = Qt::black;
    picture_->repaint();
    cache_->setOpacity(0.5);
    settle();
    EXPECT_EQ(control_->paints, before);
    EXPECT_NEAR(QColor::fromRgb(shown(QPoint(40, 40))).red(), 128, 2);
    cache_->setOpacity(0);
    settle();
    EXPECT_EQ(QColor::fromRgb(shown(QPoint(40, 40))), QColor(Qt::black));
}

}  // namespace
