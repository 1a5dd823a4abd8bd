/*
 * Writes one colour into two roles of a widget's palette.
 */
#include "ui/painting/ink.h"

#include <QPalette>
#include <QWidget>

void setInk(QWidget* widget, const QColor& ink) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::Text, ink);
    // The mask is compared too: an ink equal to an inherited colour must still be set as the
    // widget's own.
    if (colours != widget->palette() || colours.resolveMask() != widget->palette().resolveMask())
        widget->setPalette(colours);
}
