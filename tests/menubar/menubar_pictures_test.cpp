// Pictures for a person to look at, in the build folder (pictures/menubar):
// every runner in its three looks, and the idle panel in both schemes.
#include "fake_status_item.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_panel.h"
#include "menubar/runner_glyphs.h"
#include "menubar_models.h"
#include "support/widget_pictures.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Draws pictures for viewing and checks only that they could be made and kept, not how they look.
// The first test composes the runner frames straight from RunnerGlyphs onto one sheet; the second
// opens the real panel through a controller, once for each colour scheme.
TEST(MenubarPictures, EveryRunnerInItsThreeLooks) {
    // Rows: runners; column groups: system (white on a dark bar), tinted,
    // recording; each group every frame right-facing, then frame 0 facing left.
    constexpr double kRatio = 2.0;
    constexpr int kCell = 28;
    const QColor bar(0x2b, 0x2b, 0x2e);
    const struct {
        const char* name;
        bool recording;
        std::optional<QColor> tint;
    } looks[] = {{"system", false, std::nullopt}, {"tinted", false, QColor(0xFF, 0xD6, 0x29)}, {"recording", true, std::nullopt}};
    // Ten cells for the right-facing frames, one for the left-facing one and a gap: 11 times 28
    // plus 16 is 324.
    const int groupWidth = 11 * kCell + 16;
    QImage sheet(QSize(int(3 * groupWidth * kRatio), int(kAllMenuBarIcons.size() * kCell * kRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that positions below are in logical pixels while the
    // glyphs, composed at the same ratio, keep their full detail.
    sheet.setDevicePixelRatio(kRatio);
    sheet.fill(bar);
    QPainter painter(&sheet);
    int row = 0;
    for (const MenuBarIcon runner : kAllMenuBarIcons) {
        for (int look = 0; look < 3; ++look) {
            int column = 0;
            auto put = [&](int index, bool left) {
                const QImage glyph = RunnerGlyphs::compose(runner, index, looks[look].recording, left, looks[look].tint,
                                                           Qt::white, kRatio);
                // A failed ASSERT leaves only this lambda, so the loops go on with the next glyph.
                ASSERT_FALSE(glyph.isNull());
                // The offset of 5 centres a glyph 18 high in its cell of 28.
                painter.drawImage(QPointF(look * groupWidth + column * kCell + 4, row * kCell + 5), glyph);
                ++column;
            };
            for (int i = 0; i < frameCount(runner); ++i) put(i, false);
            // A fixed column keeps the left-facing glyphs in line whatever the runner's frame
            // count; it holds as long as no runner has more than ten frames.
            column = 10;
            put(0, true);
        }
        ++row;
    }
    // Painting has to end before the sheet is saved.
    painter.end();
    EXPECT_TRUE(keepPicture(sheet, QStringLiteral("menubar"), QStringLiteral("runners.png")));
}

TEST(MenubarPictures, TheIdlePanel) {
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Fresh models for each scheme, with the appearance set before the controller exists, so
        // the second picture takes nothing over from the first.
        MenubarModels m;
        m.preferences.setAppearance(scheme == ColorScheme::dark ? Appearance::dark : Appearance::light);
        MenuBarController::Hooks hooks;
        hooks.makeItem = [] { return std::unique_ptr<StatusItem>(std::make_unique<FakeStatusItem>()); };
        MenuBarController controller(m.models(), std::move(hooks));
        controller.togglePanel();
        ASSERT_TRUE(controller.panel());
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("panel-idle-dark.png")
                                                         : QStringLiteral("panel-idle-light.png");
        EXPECT_TRUE(keepWidgetPicture(*controller.panel(), QStringLiteral("menubar"), name));
    }
}

}  // namespace
