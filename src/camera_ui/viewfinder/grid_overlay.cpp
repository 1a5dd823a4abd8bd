#include "camera_ui/viewfinder/grid_overlay.h"

#include "camera_ui/viewfinder/viewfinder_hairline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double kOpacity = 0.28;
constexpr double kLineWidth = 0.5;

}  // namespace

GridOverlay::GridOverlay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

std::array<QLineF, 4> GridOverlay::lines(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    return {QLineF(w / 3, 0, w / 3, h), QLineF(0, h / 3, w, h / 3), QLineF(2 * w / 3, 0, 2 * w / 3, h),
            QLineF(0, 2 * h / 3, w, 2 * h / 3)};
}

void GridOverlay::setLinesEnd(int y) {
    if (linesEnd_ == y) return;
    linesEnd_ = y;
    update();
}

void GridOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The thirds stay those of the whole picture; only what is drawn ends.
    if (linesEnd_) painter.setClipRect(QRect(0, 0, width(), std::max(0, *linesEnd_)));
    QPainterPath path;
    for (const QLineF& line : lines(size())) {
        const QLineF onPixels = ViewfinderHairline::onPixelCentres(line, devicePixelRatioF());
        path.moveTo(onPixels.p1());
        path.lineTo(onPixels.p2());
    }
    ViewfinderHairline::stroke(painter, path, QColor::fromRgbF(1, 1, 1, kOpacity), kLineWidth, devicePixelRatioF());
}
