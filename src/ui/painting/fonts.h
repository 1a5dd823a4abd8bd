#pragma once

#include <QFont>

class QWidget;

// The type of the kit, sized in pixels as the looks are measured.

// The widget's font `pixels` tall at its logical resolution, in `weight`. A
// fractional size is kept (it is set as the point size that lands on it).
QFont sizedFont(const QWidget* widget, double pixels, QFont::Weight weight);
// The same, keeping the widget's weight.
QFont sizedFont(const QWidget* widget, double pixels);

// The caption type: a small title set in capitals, `pixels` tall in `weight`
// as `sizedFont` gives it, with `spacing` pixels added between its letters.
QFont captionFont(const QWidget* widget, double pixels, QFont::Weight weight, double spacing);

// `base` at `pixels` rounded to whole pixels (at least one), in `weight`.
QFont pixelFont(QFont base, double pixels, QFont::Weight weight);
