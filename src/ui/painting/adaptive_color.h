#pragma once

#include "platform/desktop/color_scheme.h"

#include <QColor>

class QWidget;

// A colour with one value for each appearance: the dark value in a dark
// appearance, the light value otherwise.
struct AdaptiveColor {
    QColor dark;
    QColor light;

    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }

    // The value for the appearance the widget is drawn in (its palette).
    QColor in(const QWidget* widget) const;
};

inline AdaptiveColor adaptive(const QColor& dark, const QColor& light) { return AdaptiveColor{dark, light}; }
