#pragma once

#include "ui/timing.h"

#include <QPoint>

class QWidget;

// Brings an overlay in or takes it out: a fade, optionally combined with a
// slide from (or to) an offset from where the overlay rests.
namespace OverlayTransition {

// Fades the widget in from transparent, sliding from `from` to its place.
void enter(QWidget* widget, const Timing& timing, QPoint from = {});

// Fades the widget out, sliding towards `to`, then deletes it. The widget
// takes no input on its way out.
void leave(QWidget* widget, const Timing& timing, QPoint to = {});

}  // namespace OverlayTransition
