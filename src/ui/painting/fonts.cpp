/*
 * Derives fonts from a widget's font or a given base by changing size, weight and letter spacing
 * on a copy, so the widget itself is only read.
 */
#include "ui/painting/fonts.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

QFont sizedFont(const QWidget* widget, double pixels, QFont::Weight weight) {
    QFont font = sizedFont(widget, pixels);
    font.setWeight(weight);
    return font;
}

// At 96 dpi, 16 pixels become 16 * 72 / 96 = 12 points.
QFont sizedFont(const QWidget* widget, double pixels) {
    QFont font = widget->font();
    // Pixel sizes are whole; a point size at the widget's resolution is not.
    font.setPointSizeF(pixels * 72.0 / widget->logicalDpiY());
    return font;
}

QFont captionFont(const QWidget* widget, double pixels, QFont::Weight weight, double spacing) {
    QFont font = sizedFont(widget, pixels, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Rounding comes before the lower limit: 12.5 becomes 13, while 0.3 rounds to 0 and is raised to
// 1.
QFont pixelFont(QFont base, double pixels, QFont::Weight weight) {
    base.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    base.setWeight(weight);
    return base;
}
