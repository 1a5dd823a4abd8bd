// The grabber keeps one shared-memory segment from one grab to the next,
// sized for the largest display, gives it back on request (as it does once
// idle), and every grab through it, before and after, shows the screen's
// pixels as opaque RGB32.
#include "platform/x11/x11_displays.h"
#include "platform/x11/x11_grabber.h"
#include "support/x11/x11_scene.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// Every pixel is `colour`, with the top byte QImage's RGB32 wants.
bool allPixelsAre(const QImage& image, QColor colour) {
    if (image.isNull()) return false;
    const uint32_t wanted = colour.rgb();  // 0xffRRGGBB
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [wanted](uint32_t pixel) { return pixel == wanted; })) return false;
    }
    return true;
}

TEST(X11GrabSegmentTest, OneSegmentForTheLargestDisplayServesEveryGrabUntilItIsGivenBack) {
    X11Scene scene;
    scene.addWindow({QRect(120, 140, 300, 200), QColor(200, 30, 60), QStringLiteral("Alpha"), QStringLiteral("AlphaApp")});
    scene.addWindow({QRect(600, 140, 300, 200), QColor(20, 160, 90), QStringLiteral("Beta"), QStringLiteral("BetaApp")});
    scene.sync();
    X11Grabber grabber(scene.connection());
    ASSERT_TRUE(grabber.sharedMemoryAvailable()) << "Xvfb offers MIT-SHM";
    std::size_t largest = 0;
    QRect root;
    for (const MonitorInfo& monitor : X11Displays::monitors(scene.connection())) {
        largest = std::max(largest, static_cast<std::size_t>(monitor.pixels.width() * monitor.pixels.height()) * 4);
        root |= monitor.pixels;
    }
    EXPECT_EQ(grabber.keptSegmentBytes(), 0U) << "nothing is held before the first grab";

    const struct {
        const char* what;
        QRect rect;
        QColor colour;
        bool releasedBefore;
    } grabs[] = {
        {"a small grab first", QRect(150, 160, 40, 30), QColor(200, 30, 60), false},
        {"another place, the same segment", QRect(650, 200, 100, 50), QColor(20, 160, 90), false},
        {"the first again", QRect(130, 150, 280, 180), QColor(200, 30, 60), false},
        {"after the segment was given back", QRect(610, 150, 280, 180), QColor(20, 160, 90), true},
    };
    for (const auto& grab : grabs) {
        if (grab.releasedBefore) {
            grabber.releaseSegment();
            EXPECT_EQ(grabber.keptSegmentBytes(), 0U) << grab.what;
        }
        const auto picture = grabber.grab(root, grab.rect);
        ASSERT_TRUE(picture.has_value()) << grab.what;
        EXPECT_EQ(picture->size(), grab.rect.size()) << grab.what;
        EXPECT_EQ(picture->format(), QImage::Format_RGB32) << grab.what;
        EXPECT_TRUE(allPixelsAre(*picture, grab.colour)) << grab.what;
        EXPECT_EQ(grabber.keptSegmentBytes(), largest) << grab.what << ": sized for the largest display";
    }
    // A picture handed out is a copy: the next grab through the same segment leaves it as it was.
    const auto first = grabber.grab(root, QRect(150, 160, 40, 30));
    const auto second = grabber.grab(root, QRect(650, 200, 40, 30));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(allPixelsAre(*first, QColor(200, 30, 60)));
    EXPECT_TRUE(allPixelsAre(*second, QColor(20, 160, 90)));

    // Without shared memory the picture is the same.
    grabber.setSharedMemoryAllowed(false);
    const auto plain = grabber.grab(root, QRect(150, 160, 40, 30));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->format(), QImage::Format_RGB32);
    EXPECT_TRUE(allPixelsAre(*plain, QColor(200, 30, 60)));
}

}  // namespace
