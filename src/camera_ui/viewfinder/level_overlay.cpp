/*
 * Strokes one centred horizontal line in the accent colour, worked out from the widget's size at
 * each paint.
 */
#include "camera_ui/viewfinder/level_overlay.h"

#include "camera_ui/viewfinder/viewfinder_hairline.h"

#include "ui/controls/accent_tick.h"
#include "ui/painting/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kHalfLength = 0.18;  // of the width, either side of the centre
constexpr double kOpacity = 0.9;
constexpr double kLineWidth = 1.5;

}  // namespace

LevelOverlay::LevelOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The accent is read only while painting, so without this repaint the line would keep its old
    // colour until something else redrew it.
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

// A 1000 by 600 view gives a line from x = 320 to x = 680 at y = 300; snapping to pixels is left
// to paintEvent().
QLineF LevelOverlay::line(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    return QLineF(w / 2 - kHalfLength * w, h / 2, w / 2 + kHalfLength * w, h / 2);
}

void LevelOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = Palette::accent();
    colour.setAlphaF(static_cast<float>(kOpacity));
    QPainterPath path;
    const QLineF onPixels = ViewfinderHairline::onPixelCentres(line(size()), devicePixelRatioF());
    path.moveTo(onPixels.p1());
    path.lineTo(onPixels.p2());
    ViewfinderHairline::stroke(painter, path, colour, kLineWidth, devicePixelRatioF());
}
