/*
 * Paints a thirds grid whose opacity follows an animated value: setShown starts the fade, each
 * change of the value repaints, and the widget hides itself once the value is back at zero.
 */
#include "editor_ui/canvas/crop_grid.h"

#include "ui/animated_value.h"
#include "ui/painting/thirds_grid.h"

#include <QPainter>

CropGrid::CropGrid(QWidget* parent) : QWidget(parent), opacity_(new AnimatedValue(0, this)) {
    setObjectName(QStringLiteral("cropGrid"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    connect(opacity_, &AnimatedValue::changed, this, [this](double value) {
        // A fade in also starts at zero, so the value alone must not hide the widget.
        if (value <= 0 && !shown_) hide();
        update();
    });
}

void CropGrid::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    if (shown) show();
    opacity_->animateTo(shown ? 1.0 : 0.0, Timing::easeInOut(kFadeSeconds));
    // If the fade in never left zero, the value may have nothing left to change, so the hiding is
    // done here too.
    if (!shown && opacity_->value() <= 0) hide();
}

double CropGrid::opacity() const { return opacity_->value(); }

void CropGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fade multiplies the pens' own alphas, which round to 45, 89 and 82 of 255.
    painter.setOpacity(opacity_->value());
    const QPainterPath path = ThirdsGrid::path(size());
    // A soft dark line under the white one keeps the grid visible on light
    // pictures: a one-pixel blur, approximated by a wider faint stroke.
    painter.strokePath(path, QPen(QColor(0, 0, 0, qRound(0.35 * 255 * 0.5)), 2.75));
    painter.strokePath(path, QPen(QColor(0, 0, 0, qRound(0.35 * 255)), 1.75));
    painter.strokePath(path, QPen(QColor(255, 255, 255, qRound(0.32 * 255)), 0.75));
}
