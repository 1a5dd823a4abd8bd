#include "app/overlay_transition.h"

#include "ui/animated_value.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// Drives the widget's opacity and offset from one animated progress. A later
// transition of the same widget replaces (and so deletes) this one's effect;
// from then on this one leaves the widget to it.
void animate(QWidget* widget, const Timing& timing, double from, double to, QPoint offset,
             bool deleteWhenDone) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* progress = new AnimatedValue(from, widget);
    const QPoint rest = widget->pos();
    const QPointer<QGraphicsOpacityEffect> ours(effect);
    const auto apply = [widget = QPointer<QWidget>(widget), ours, rest, offset](double value) {
        if (!widget || !ours) return;
        ours->setOpacity(std::clamp(value, 0.0, 1.0));
        widget->move(rest + offset * (1.0 - value));
    };
    apply(from);
    QObject::connect(progress, &AnimatedValue::changed, widget, apply);
    QObject::connect(progress, &AnimatedValue::finished, widget, [widget, progress, ours, deleteWhenDone] {
        if (deleteWhenDone) {
            widget->deleteLater();
            return;
        }
        progress->deleteLater();
        if (ours) widget->setGraphicsEffect(nullptr);
    });
    progress->animateTo(to, timing);
}

}  // namespace

void OverlayTransition::enter(QWidget* widget, const Timing& timing, QPoint from) {
    widget->show();
    animate(widget, timing, 0.0, 1.0, from, false);
}

void OverlayTransition::leave(QWidget* widget, const Timing& timing, QPoint to) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setEnabled(false);
    // The same path backwards: from resting (1) to gone (0) at the offset.
    animate(widget, timing, 1.0, 0.0, to, true);
}
