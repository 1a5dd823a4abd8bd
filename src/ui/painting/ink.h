#pragma once

#include <QColor>

class QWidget;

// Draws the text and symbols of `widget` (a label, a field) in `ink`: its
// palette's window text and text colours. Setting the ink it already has
// changes nothing, so a widget may call it from its own palette-change
// handler.
void setInk(QWidget* widget, const QColor& ink);
