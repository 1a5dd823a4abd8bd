#include "camera_tab_rig.h"

#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/bands/top_strip.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/controls/focal_dial.h"
#include "camera_ui/controls/mode_carousel.h"
#include "camera_ui/controls/mode_options.h"
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/zoom_pills.h"
#include "camera_ui/look_pickers/effect_picker.h"
#include "camera_ui/look_pickers/filter_button.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/orlune_control.h"
#include "support/spin_until.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

QRect inWindow(const QWidget* widget, const QWidget& window) {
    return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

std::string describe(const QRect& rect) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// The controls of the tab that an open cluster must leave uncovered, with
// their rectangles in the tab; the zoom control is kept clear even though it
// fades while the cluster is open.
std::vector<std::pair<const char*, QRect>> otherControls(OrluneScreen& screen) {
    BottomBand& band = *screen.bottomBand();
    std::vector<std::pair<const char*, QRect>> controls{
        {"top strip", inWindow(screen.topStrip(), screen)},
        {"camera source", inWindow(screen.sourceToggle(), screen)},
        {"zoom pills", inWindow(screen.zoomPills(), screen)},
        {"mode wheel", inWindow(band.modeWheel(), screen)},
        {"filter pill", inWindow(band.filterButton(), screen)},
        {"effect pill", inWindow(band.effectPicker(), screen)},
        {"shutter", inWindow(band.shutter(), screen)},
    };
    // The dial stands where the pills do, taller; it is placed even while hidden.
    controls.emplace_back("focal dial", inWindow(screen.focalDial(), screen));
    if (band.modeOptions()->isVisibleTo(&band)) controls.emplace_back("mode options", inWindow(band.modeOptions(), screen));
    return controls;
}

struct WindowCase {
    const char* name;
    QSize size;
};

class ClusterFitTest : public ::testing::TestWithParam<WindowCase> {};

// Each window size a new user's screen gives: a 1366 × 768 screen (with and
// without the window's proportions kept) and a 1920 × 1080 one, each less a
// title bar. In every mode the open cluster lies between the top block and
// the zoom control, covers no other control, and shows each title and value in
// full.
TEST_P(ClusterFitTest, InEveryModeTheOpenClusterCoversNoOtherControlAndItsLabelsFit) {
    CameraTabRig rig;
    OrluneScreen& screen = *rig.screen;
    screen.resize(GetParam().size);
    screen.show();
    rig.state.setClusterExpanded(true);
    ControlCluster* cluster = screen.viewfinderStack()->controlCluster();
    ASSERT_TRUE(spinUntil([&] { return cluster->isVisible() && cluster->height() > 0; }));

    for (const CaptureMode mode : kAllCaptureModes) {
        SCOPED_TRACE(toRaw(mode).toStdString());
        rig.state.setMode(mode);
        QCoreApplication::processEvents();
        const QRect panel = inWindow(cluster, screen);
        EXPECT_TRUE(QRect(QPoint(), screen.size()).contains(panel)) << describe(panel);
        // Room for the readout and at least one row of buttons.
        EXPECT_GE(panel.height(), 150) << describe(panel);
        EXPECT_LE(panel.height(), cluster->sizeHint().height());
        for (const auto& [name, rect] : otherControls(screen))
            EXPECT_FALSE(panel.intersects(rect)) << "the cluster " << describe(panel) << " covers the " << name << ' '
                                                  << describe(rect);

        // Every button can be reached: shown, or within the scroll view's range.
        QScrollArea* scroll = cluster->scrollArea();
        for (ControlButton* button : cluster->buttons()) {
            SCOPED_TRACE(title(button->control()).toStdString());
            const int bottom = button->mapTo(scroll->widget(), QPoint(0, button->height())).y();
            EXPECT_LE(bottom, scroll->viewport()->height() + scroll->verticalScrollBar()->maximum());
            EXPECT_EQ(button->titleFit().text, title(button->control()));
            EXPECT_GE(button->titleFit().scale, ControlButton::kTitleSmallestScale);
            if (const std::optional<QString> value = button->valueText()) {
                EXPECT_EQ(button->valueFit()->text, *value);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ClusterFitTest,
                         ::testing::Values(WindowCase{"screen1366x768", QSize(1020, 708)},
                                           WindowCase{"screen1366x768Narrow", QSize(612, 708)},
                                           WindowCase{"screen1920x1080", QSize(1020, 1040)},
                                           WindowCase{"screen1920x1080Wide", QSize(1900, 1040)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line is drawn at its natural size when it fits, shrunk as far as allowed
// when that makes it fit, and cut only when even the smallest size is too wide.
TEST(ControlButtonLineFit, NaturalThenShrunkThenCut) {
    QFont font;
    font.setPixelSize(9);
    const QString text = QStringLiteral("NIGHT MODE");
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    struct Case {
        double width;
        bool cut;
        double scale;
    };
    const Case cases[] = {
        {natural + 10, false, 1.0},
        {natural, false, 1.0},
        {natural * 0.9, false, 0.9},
        {natural * 0.8, false, 0.8},
        {natural * 0.6, true, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const ControlButton::LineFit fit = ControlButton::fitLine(text, font, c.width, 0.8);
        EXPECT_EQ(fit.text != text, c.cut) << fit.text.toStdString();
        EXPECT_NEAR(fit.scale, c.scale, 1e-9);
        if (c.cut) {
            EXPECT_TRUE(fit.text.endsWith(QChar(0x2026)));
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(fit.text) * fit.scale, c.width + 1e-9);
        }
    }
}

// The button is as wide as its longest line needs, rounded up: a title a
// fraction of a pixel wider than the disc is not cut.
TEST(ControlButtonLineFit, EveryTitleFitsAtTheButtonsOwnWidth) {
    OrluneState state;
    state.setStyleID(QStringLiteral("richContrast"));
    for (const OrluneControl control : kAllOrluneControls) {
        ControlButton button(control, state);
        button.resize(button.sizeHint());
        SCOPED_TRACE(title(control).toStdString());
        EXPECT_EQ(button.titleFit().text, title(control));
        EXPECT_EQ(button.titleFit().scale, 1.0);
        if (button.valueFit()) {
            EXPECT_EQ(button.valueFit()->text, *button.valueText());
            EXPECT_EQ(button.valueFit()->scale, 1.0);
        }
    }
}

}  // namespace
