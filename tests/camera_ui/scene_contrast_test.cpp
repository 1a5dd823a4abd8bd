// The words drawn over the live picture read at 4.5:1 whatever the picture
// (the capture message's toast among them, which was an empty dark pill in the
// light scheme; the format chip, the zoom numbers and the camera chip, which
// lay on glass or a thin veil that a white wall or a dark room showed through):
// measured on the pixels the widgets draw over a dark and a bright scene, in
// both schemes. The band's glass takes its shade from the scene (grey over a
// dark one in the light scheme), which is why a check against the palette's
// own colours passed while the running wheel read at 2.4:1.
#include "camera/devices/in_memory_camera_settings_store.h"
#include "camera/stream/capture_core.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/bands/simulated_badge.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/controls/format_menu_button.h"
#include "camera_ui/controls/mode_carousel.h"
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/zoom_pills.h"
#include "camera_ui/notices/feedback_toast.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "fake_capture_controls.h"
#include "support/fakes/fake_camera_discovery.h"
#include "support/picture_checks.h"
#include "ui/painting/palette.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// The live picture behind the camera's controls: one colour all over.
class Scene final : public QWidget {
public:
    explicit Scene(QColor colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// What a run of text and its backing measure in a drawn picture: the backing
// is the colour most of the area has, the text the pixels that lie furthest
// from it, the cores of the strokes.
struct Measured {
    QColor backing;
    QColor text;
    int textPixels = 0;  // pixels within a tenth of the text's contrast
    double ratio = 1;
};

Measured measure(const QImage& picture, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect within = area.intersected(picture.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    Measured found;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            found.backing = QColor(it.key());
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = Palette::contrastRatio(QColor(it.key()), found.backing);
        if (ratio > found.ratio) {
            found.ratio = ratio;
            found.text = QColor(it.key());
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (Palette::contrastRatio(QColor(it.key()), found.backing) >= found.ratio * 0.9) found.textPixels += it.value();
    return found;
}

// One run of text: where it lies in the scene's picture once the scene is laid
// out and drawn.
struct Placed {
    QWidget* widget;                    // a child of the scene, shown over it
    std::function<QRect()> textArea;  // in the scene's coordinates
};

struct Case {
    const char* text;
    std::function<Placed(OrluneState&, FakeCaptureControls&, QWidget& scene)> place;
};

QRect inScene(const QWidget* widget, const QRectF& area, const QWidget& scene) {
    return QRectF(widget->mapTo(&scene, QPointF(0, 0)) + area.topLeft(), area.size()).toAlignedRect();
}

// A name of the mode wheel as it stands on the bottom band: its turned
// outline, less the backing's rounded ends.
Placed wheelName(OrluneState& state, FakeCaptureControls& controls, QWidget& scene, int steps) {
    auto* band = new BottomBand(state, controls, WindowSession::x11, &scene);
    band->setGeometry(0, 0, 560, BottomBand::kHeight);
    auto* wheel = band->findChild<ModeCarousel*>();
    return {band, [wheel, &scene, &state, steps] {
                const auto it = std::find(kAllCaptureModes.begin(), kAllCaptureModes.end(), state.mode());
                const int index = static_cast<int>(it - kAllCaptureModes.begin()) + steps;
                return inScene(wheel, wheel->itemBounds(index).adjusted(10, 5, -10, -5), scene);
            }};
}

// The zoom stops as the camera tab offers them, standing at the first.
Placed zoomNumber(OrluneState& state, QWidget& scene, int index, double maxUseful) {
    state.setZoom(1);
    auto* pills = new ZoomPills(state, {1, 2, 4, 8}, &scene);
    pills->setMaxUsefulZoom(maxUseful);
    pills->setGeometry(QRect(QPoint(40, 30), pills->sizeHint()));
    return {pills, [pills, &scene, index] {
                const QRectF pill = pills->pillRect(index);
                // Within the selected stop's disc, or the plain stop's square.
                const double side = std::min(pill.width(), pill.height()) * 0.7;
                return inScene(pills, QRectF(pill.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), scene);
            }};
}

const Case kCases[] = {
    {"selected mode name", [](auto& state, auto& controls, auto& scene) { return wheelName(state, controls, scene, 0); }},
    {"mode name beside it", [](auto& state, auto& controls, auto& scene) { return wheelName(state, controls, scene, 1); }},
    {"mode name two along", [](auto& state, auto& controls, auto& scene) { return wheelName(state, controls, scene, -2); }},
    {"SIMULATED badge",
     [](OrluneState& state, FakeCaptureControls&, QWidget& scene) -> Placed {
         state.setMode(CaptureMode::portrait);
         auto* badge = new SimulatedBadge(state, WindowSession::x11, &scene);
         badge->setGeometry(QRect(QPoint(40, 30), badge->sizeHint()));
         return {badge, [badge, &scene] { return inScene(badge, QRectF(badge->rect()).adjusted(8, 3, -8, -3), scene); }};
     }},
    {"quick panel HEIF value",
     [](OrluneState& state, FakeCaptureControls&, QWidget& scene) -> Placed {
         state.setClusterExpanded(true);
         auto* cluster = new ControlCluster(state, &scene);
         cluster->setAvailable(900);
         cluster->setGeometry(10, 10, 540, 600);
         ControlButton* format = cluster->button(OrluneControl::format);
         return {cluster, [cluster, format, &scene] {
                     // Its row lies below the panel's first two: scrolled into view.
                     cluster->findChild<QScrollArea*>()->ensureWidgetVisible(format);
                     QCoreApplication::processEvents();
                     // The value line is the button's foot.
                     const double line = 12;
                     return inScene(format, QRectF(0, format->height() - line, format->width(), line), scene);
                 }};
     }},
    {"format chip",
     [](OrluneState& state, FakeCaptureControls&, QWidget& scene) -> Placed {
         auto* chip = new FormatMenuButton(state, &scene);
         chip->setGeometry(QRect(QPoint(40, 30), chip->sizeHint()));
         return {chip, [chip, &scene] { return inScene(chip, QRectF(chip->rect()).adjusted(7, 4, -7, -4), scene); }};
     }},
    {"zoom number", [](OrluneState& state, FakeCaptureControls&, QWidget& scene) { return zoomNumber(state, scene, 1, 8); }},
    {"selected zoom number",
     [](OrluneState& state, FakeCaptureControls&, QWidget& scene) { return zoomNumber(state, scene, 0, 8); }},
    {"zoom number past detail",
     [](OrluneState& state, FakeCaptureControls&, QWidget& scene) { return zoomNumber(state, scene, 3, 2); }},
    {"camera chip",
     [](OrluneState& state, FakeCaptureControls&, QWidget& scene) -> Placed {
         // No camera: the chip is a label, "No camera". The core outlives
         // the scene, whose chip refers to it.
         CaptureCore::Dependencies dependencies;
         dependencies.discovery = std::make_shared<FakeCameraDiscovery>();
         dependencies.access = std::make_shared<FakeDeviceAccess>();
         dependencies.settings = std::make_shared<InMemoryCameraSettingsStore>();
         auto* capture = new CaptureCore(std::move(dependencies), &state);
         auto* chip = new CameraSourceToggle(*capture, WindowSession::x11, &scene);
         chip->setGeometry(QRect(QPoint(40, 30), chip->sizeHint()));
         return {chip, [chip, &scene] { return inScene(chip, QRectF(chip->rect()).adjusted(12, 8, -12, -8), scene); }};
     }},
    {"capture message toast",
     [](OrluneState&, FakeCaptureControls&, QWidget& scene) -> Placed {
         auto* toast = new FeedbackToast(&scene);
         toast->setFeedback(CaptureFeedback::info(QStringLiteral("Saved to Photos")));
         toast->move(40, 30);
         return {toast, [toast, &scene] { return inScene(toast, QRectF(toast->rect()).adjusted(10, 4, -10, -4), scene); }};
     }},
};

TEST(SceneContrast, WordsOverThePictureReadOverDarkAndBrightScenes) {
    const ScopedTimeScale instantly(0);
    const struct {
        const char* name;
        QColor colour;
    } scenes[] = {{"dark scene", QColor(6, 6, 8)}, {"bright scene", QColor(252, 252, 250)}};
    for (const Case& row : kCases) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const auto& backdrop : scenes) {
                const char* schemeName = scheme == ColorScheme::dark ? "dark scheme" : "light scheme";
                SCOPED_TRACE(testing::Message() << row.text << ", " << schemeName << ", " << backdrop.name);
                OrluneState state;
                FakeCaptureControls controls;
                Scene scene(backdrop.colour);
                scene.resize(560, 700);
                Palette::applyColorScheme(&scene, scheme);
                const Placed placed = row.place(state, controls, scene);
                placed.widget->show();
                scene.show();
                QCoreApplication::processEvents();
                const QRect area = placed.textArea();
                const QImage picture = scene.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const Measured found = measure(picture, area);
                // The table of what was measured, for a person reading the log.
                std::printf("%-24s %-13s %-13s %s on %s  %.2f:1\n", row.text, schemeName, backdrop.name,
                            qPrintable(found.text.name()), qPrintable(found.backing.name()), found.ratio);
                EXPECT_GE(found.ratio, Palette::kReadableContrast)
                    << "text " << found.text.name().toStdString() << " on " << found.backing.name().toStdString();
                EXPECT_GE(found.textPixels, 6) << "the text's strongest shade covers its strokes";
                EXPECT_TRUE(keepPicture(picture.copy(area.adjusted(-12, -12, 12, 12)),
                                        QStringLiteral("scene_contrast"),
                                        QStringLiteral("%1 %2 %3.png")
                                            .arg(QString::fromLatin1(row.text), QString::fromLatin1(schemeName),
                                                 QString::fromLatin1(backdrop.name))));
            }
        }
    }
}

}  // namespace

namespace {

// The shutter keeps its white ring and disc; over a white wall its ring's
// edge is still seen: all the way round, some pixel across the edge stands
// at 3:1 from the scene. Over a dark room the white ring itself does.
TEST(SceneContrast, TheShuttersEdgeStandsOutFromAWhiteAndADarkScene) {
    const ScopedTimeScale instantly(0);
    constexpr double kEdgeContrast = 3.0;
    const QColor scenes[] = {QColor(252, 252, 250), QColor(255, 255, 255), QColor(6, 6, 8)};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const QColor& colour : scenes) {
            for (const CaptureMode mode : {CaptureMode::photo, CaptureMode::video}) {
                SCOPED_TRACE(testing::Message() << (scheme == ColorScheme::dark ? "dark scheme " : "light scheme ")
                                                << colour.name().toStdString() << " mode " << int(mode));
                Scene scene(colour);
                scene.resize(200, 200);
                Palette::applyColorScheme(&scene, scheme);
                auto* shutter = new ShutterButton(&scene);
                shutter->setMode(mode);
                shutter->move(50, 50);
                scene.show();
                QCoreApplication::processEvents();
                const QImage picture = scene.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QPointF centre = QRectF(shutter->geometry()).center();
                // Across the ring: from a little outside it to its middle.
                const double outside = ShutterButton::kRingDiameter / 2 + 3;
                const double middle = ShutterButton::kRingDiameter / 2 - 2;
                double weakest = 1e9;
                for (int degrees = 0; degrees < 360; degrees += 5) {
                    const double angle = degrees * std::numbers::pi / 180;
                    double strongest = 1;
                    for (double r = middle; r <= outside; r += 0.5) {
                        const QPoint at = (centre + QPointF(std::cos(angle), std::sin(angle)) * r).toPoint();
                        strongest = std::max(strongest, Palette::contrastRatio(picture.pixelColor(at), colour));
                    }
                    weakest = std::min(weakest, strongest);
                }
                std::printf("%-24s %-13s %s  %.2f:1\n", "shutter edge",
                            scheme == ColorScheme::dark ? "dark scheme" : "light scheme", qPrintable(colour.name()),
                            weakest);
                EXPECT_GE(weakest, kEdgeContrast);
                EXPECT_TRUE(keepPicture(picture.copy(shutter->geometry().adjusted(-8, -8, 8, 8)),
                                        QStringLiteral("scene_contrast"),
                                        QStringLiteral("shutter %1 %2 %3.png")
                                            .arg(scheme == ColorScheme::dark ? "dark" : "light", colour.name().mid(1))
                                            .arg(int(mode))));
            }
        }
    }
}

}  // namespace
