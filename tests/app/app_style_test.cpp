/*
 * Checks that a menu bar made under AppStyle loads no image-format plug-in, and that its overflow
 * arrows still match the Fusion style it is built on. The first test looks in the process's memory
 * map, so it depends on nothing earlier having read an image. The second compares sizes and pixels
 * with a separate Fusion style.
 */
#include "app/app_style.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Whether any of Qt's image-format plug-ins is mapped into this process.
bool imageFormatPluginsLoaded() {
    // Linux lists each mapped library here by path, and Qt keeps these plug-ins in a folder named
    // imageformats.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/imageformats/");
}

// Images of different formats compare unequal, so both sides are brought to one format. A side of
// 16 at ratio 2 asks for 32 by 32 device pixels.
QImage pixels(const QIcon& icon, int side, qreal ratio) {
    return icon.pixmap(QSize(side, side), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// First in this binary: nothing before it has read an image file.
TEST(AppStyle, TheWindowsMenuBarIsMadeWithoutLoadingTheImageFormatPlugins) {
    ASSERT_FALSE(imageFormatPluginsLoaded()) << "an earlier step of this test binary read an image";
    QApplication::setStyle(new AppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    {
        QMainWindow window;
        QMenuBar* bar = window.menuBar();
        bar->addMenu(QStringLiteral("File"));
        window.resize(600, 400);
        window.show();
        // Runs the pending show, layout and paint events, so the check below covers them too.
        QApplication::processEvents();
        EXPECT_FALSE(imageFormatPluginsLoaded());
        // The overflow arrow is still there, ready to be drawn.
        const auto* arrow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        ASSERT_NE(arrow, nullptr);
        EXPECT_FALSE(arrow->icon().isNull());
    }
    // The application owns its style and deletes the old one here; the window is already gone by
    // then.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

TEST(AppStyle, TheOverflowArrowsAreTheBaseStylesOwnWhenDrawn) {
    // An instance of its own, so the expected icons never pass through AppStyle.
    const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    struct Case {
        QStyle::StandardPixmap which;
        std::optional<Qt::LayoutDirection> direction;
    };
    for (const Case& c : {Case{QStyle::SP_ToolBarHorizontalExtensionButton, std::nullopt},
                          Case{QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
                          Case{QStyle::SP_ToolBarVerticalExtensionButton, std::nullopt},
                          Case{QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight}}) {
        // LeftToRight is 0 and RightToLeft is 1, which leaves -1 free to mean no direction.
        SCOPED_TRACE(testing::Message() << "pixmap " << c.which << " direction "
                                        << (c.direction ? int(*c.direction) : -1));
        QStyleOption option;
        if (c.direction) option.direction = *c.direction;
        // Without a direction the styles get a null option rather than a default one.
        const QStyleOption* given = c.direction ? &option : nullptr;
        const QIcon expected = base->standardIcon(c.which, given);
        const QIcon deferred = style.standardIcon(c.which, given);
        EXPECT_FALSE(deferred.isNull());
        // Asked before any pixmap is, so the sizes must be right on an icon not yet drawn.
        EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
        for (const int side : {12, 16, 32})
            for (const qreal ratio : {1.0, 2.0}) {
                EXPECT_EQ(deferred.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side)));
                EXPECT_EQ(pixels(deferred, side, ratio), pixels(expected, side, ratio)) << side << " at " << ratio;
            }
        // A copy made before the first use draws the same.
        const QIcon copy = style.standardIcon(c.which, given);
        // While copy shares the icon's data, detach has to clone it. The icon is requested again
        // because deferred has been drawn by now.
        QIcon detached = copy;
        detached.detach();
        EXPECT_EQ(pixels(detached, 16, 1.0), pixels(expected, 16, 1.0));
    }
    // Every other icon is the base style's, untouched.
    EXPECT_EQ(pixels(style.standardIcon(QStyle::SP_TitleBarCloseButton), 16, 1.0),
              pixels(base->standardIcon(QStyle::SP_TitleBarCloseButton), 16, 1.0));
}
