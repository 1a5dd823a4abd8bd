// Accent words and symbols that sit on glass (the navigation's selected tab,
// the camera's format menu and its selected mode) read in both schemes: the
// bright accent on the dark glass, its readable shade on the light glass,
// where the bright yellow reads at about 2:1.
#include "app/navigation/nav_item.h"
#include "app/navigation/app_icon_button.h"
#include "app/navigation/top_tab_bar.h"
#include "camera_ui/controls/format_menu_button.h"
#include "camera_ui/controls/mode_carousel.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "ui/painting/palette.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct InkCount {
    int bright = 0;    // the accent itself
    int readable = 0;  // of the accent's hue, and reading on the light glass
};

// The ink reaches 4.5:1 against the fill right under the words; the darkest
// glass, against which it is counted here, can lie a little darker than a
// selected mode's own light fill.
constexpr double kLeastContrast = 4.0;

InkCount countInk(const QImage& picture) {
    const QColor accent = Palette::accent();
    const QColor lightGlass = Palette::inkBackdrop(ColorScheme::light);
    InkCount count;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                                 std::abs(pixel.blue() - accent.blue());
            if (distance <= 45) ++count.bright;
            const int hueGap = std::abs(pixel.hsvHue() - accent.hsvHue());
            if (pixel.hsvHue() >= 0 && std::min(hueGap, 360 - hueGap) <= 25 && pixel.hsvSaturation() >= 120 &&
                Palette::contrastRatio(pixel, lightGlass) >= kLeastContrast)
                ++count.readable;
        }
    }
    return count;
}

TEST(AccentInkOnGlass, AccentWordsReadInBothSchemes) {
    const ScopedTimeScale instantly(0);
    OrluneState state;
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } table[] = {
        {"selected tab of the top bar",
         [] {
             // The tabs alone: the application's icon has colours of its own.
             auto* bar = new TopTabBar(NavTab::camera);
             bar->iconButton()->hide();
             return bar;
         }},
        {"selected item of the side column", [] { return new NavItem(NavTab::settings, true); }},
        {"format menu", [&state] { return new FormatMenuButton(state); }},
        {"selected mode", [&state] { return new ModeCarousel(state, 104); }},
    };
    for (const auto& row : table) {
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            SCOPED_TRACE(testing::Message() << row.name << (scheme == ColorScheme::dark ? ", dark" : ", light"));
            const std::unique_ptr<QWidget> widget(row.make());
            Palette::applyColorScheme(widget.get(), scheme);
            widget->resize(widget->sizeHint().expandedTo(QSize(360, 40)));
            QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Palette::inkBackdrop(scheme));
            widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            const InkCount ink = countInk(picture);
            if (scheme == ColorScheme::dark) {
                EXPECT_GE(ink.bright, 8) << "the accent itself on the dark glass";
            } else {
                EXPECT_EQ(ink.bright, 0) << "the pale accent on the light glass";
                EXPECT_GE(ink.readable, 8) << "no readable accent ink on the light glass";
            }
        }
    }
}

}  // namespace
