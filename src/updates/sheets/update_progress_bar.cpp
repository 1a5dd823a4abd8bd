/*
 * Keeps one value within 0 to 1 and paints it as a rounded fill over a rounded track.
 */
#include "updates/sheets/update_progress_bar.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QPainter>

#include <algorithm>

UpdateProgressBar::UpdateProgressBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpdateProgressBar::setValue(double value) {
    // Clamped before the comparison, so 1.3 on a full bar repaints nothing.
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    update();
}

void UpdateProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    painter.fillPath(GlassPainter::roundedPath(track, radius), Palette::recess().in(this));
    if (value_ <= 0) return;
    // Never narrower than it is high, so the round ends fit: at 200 wide, 0.01 gives 6 rather than
    // 2.
    const QRectF filled(track.topLeft(), QSizeF(std::max(track.height(), track.width() * value_), track.height()));
    painter.fillPath(GlassPainter::roundedPath(filled, radius), Palette::accent());
}
