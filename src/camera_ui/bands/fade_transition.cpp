/*
 * Drives a widget's opacity effect and visibility from one animated value: setPresent() picks the
 * target, and each change passes through apply(), which hides the widget once a fade-out reaches
 * zero.
 */
#include "camera_ui/bands/fade_transition.h"

#include "ui/animated_value.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

FadeTransition::FadeTransition(QWidget* widget, Start start)
    : QObject(widget),
      widget_(widget),
      effect_(new QGraphicsOpacityEffect(widget)),
      opacity_(new AnimatedValue(start == Start::present ? 1 : 0, this)),
      present_(start == Start::present),
      clickThrough_(widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
    widget->setGraphicsEffect(effect_);
    widget->setVisible(present_);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, present_ ? clickThrough_ : true);
    effect_->setOpacity(opacity_->value());
    // Fully opaque, the effect is switched off so it costs nothing.
    effect_->setEnabled(opacity_->value() < 1);
    connect(opacity_, &AnimatedValue::changed, this, &FadeTransition::apply);
}

void FadeTransition::setPresent(bool present, const Timing& timing) {
    if (!widget_) return;
    if (present_ == present && opacity_->target() == (present ? 1 : 0)) return;
    present_ = present;
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, present ? clickThrough_ : true);
    if (present) widget_->show();
    opacity_->animateTo(present ? 1 : 0, timing);
    // Brings effect and visibility into line at once, without relying on animateTo() to emit a
    // change.
    apply(opacity_->value());
}

void FadeTransition::apply(double opacity) {
    if (!widget_) return;
    if (effect_) {
        effect_->setOpacity(std::clamp(opacity, 0.0, 1.0));
        effect_->setEnabled(opacity < 1);
    }
    // Opacity alone is not enough: a fade-in also begins at 0, and without the test of present_
    // the widget just shown would be hidden again.
    if (!present_ && opacity <= 0) widget_->hide();
}
