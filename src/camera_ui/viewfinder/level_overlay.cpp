#include "camera_ui/viewfinder/level_overlay.h"

#include "ui/accent_tick.h"
#include "ui/palette.h"

#include <QPainter>

namespace {

constexpr double kHalfLength = 0.18;  // of the width, either side of the centre
constexpr double kOpacity = 0.9;
constexpr double kLineWidth = 1.5;

}  // namespace

LevelOverlay::LevelOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

QLineF LevelOverlay::line(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    return QLineF(w / 2 - kHalfLength * w, h / 2, w / 2 + kHalfLength * w, h / 2);
}

void LevelOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = Palette::accent();
    colour.setAlphaF(static_cast<float>(kOpacity));
    painter.setPen(QPen(colour, kLineWidth));
    painter.drawLine(line(size()));
}
