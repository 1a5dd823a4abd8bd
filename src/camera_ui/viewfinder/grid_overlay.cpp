/*
 * Draws the thirds lines for the full view, snapped to device pixels, and clips them at an
 * optional height.
 */
#include "camera_ui/viewfinder/grid_overlay.h"

#include "camera_ui/viewfinder/viewfinder_hairline.h"
#include "ui/painting/thirds_grid.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr double kOpacity = 0.28;
constexpr double kLineWidth = 0.5;

}  // namespace

GridOverlay::GridOverlay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

// Unset and 0 differ: unset draws the lines over the full height, while 0 or a negative value
// leaves none visible.
void GridOverlay::setLinesEnd(int y) {
    if (linesEnd_ == y) return;
    linesEnd_ = y;
    update();
}

void GridOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The thirds stay those of the whole picture; only what is drawn ends.
    if (linesEnd_) painter.setClipRect(QRect(0, 0, width(), std::max(0, *linesEnd_)));
    // Snapping needs the screen's ratio, because a logical coordinate can fall between device
    // pixels and blur a thin line.
    const double ratio = devicePixelRatioF();
    const QPainterPath path = ThirdsGrid::path(
        size(), [ratio](const QLineF& line) { return ViewfinderHairline::onPixelCentres(line, ratio); });
    ViewfinderHairline::stroke(painter, path, QColor::fromRgbF(1, 1, 1, kOpacity), kLineWidth, devicePixelRatioF());
}
