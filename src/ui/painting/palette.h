#pragma once

#include "core/preference_choices.h"
#include "platform/desktop/color_scheme.h"
#include "ui/painting/adaptive_color.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

class AccentTick;
class QWidget;

// The named colours every view draws with, instead of literal colour values.
//
// The adaptive colours follow the appearance of the widget they are drawn in.
// That appearance is carried by the widget's QPalette: setColorScheme() gives
// the whole application the window palette of a scheme (so every widget gets a
// PaletteChange and repaints), and applyColorScheme() gives one window its own,
// as floating panels need. colorSchemeOf() reads it back.
namespace Palette {

// Fixed colours, sRGB, opaque.
QColor orluneYellow();  // the brand yellow; the accent when no other is chosen
QColor shutter();
QColor recording();
QColor simulated();

// Adaptive colours.
AdaptiveColor chrome();    // primary text and icons
AdaptiveColor dim();       // secondary text and icons
AdaptiveColor hairline();  // strokes, dividers, glass outlines
AdaptiveColor recess();    // recessed fills
AdaptiveColor surface();   // raised fills
AdaptiveColor sheet();     // the window and sheet background

// The user's accent, worked out afresh at every read from the last values
// handed to setAccentSettings().
QColor accent();

// Text and symbols in the accent colour. In the light scheme the accent
// itself (the brand yellow above all) can be too pale to read on the light
// fills, so ink takes the lightest darker shade of it (same hue and
// saturation) whose contrast against `background` reaches kReadableContrast;
// an accent that reaches it already is kept. In the dark scheme the accent
// is the ink. `background` must be opaque.
inline constexpr double kReadableContrast = 4.5;
QColor accentInk(ColorScheme scheme, const QColor& background);
// The same over the darkest fill that accent text sits on in the scheme, for
// ink drawn where the fill is not known.
QColor accentInk(ColorScheme scheme);
// The same for a widget: its scheme, over `fill` (translucent or not) on the
// darkest fill of that scheme.
QColor accentInk(const QWidget* widget, const QColor& fill = Qt::transparent);
// The darkest opaque fill accent text sits on in the scheme.
QColor inkBackdrop(ColorScheme scheme);
// Text of `ink` (translucent or not) as it reads on the opaque `background`:
// the ink flattened onto it when that reaches kReadableContrast, else moved
// toward black (or white, on a dark background) just far enough that it does.
QColor readableText(const QColor& ink, const QColor& background);

// The contrast ratio of two opaque colours, from 1 (alike) to 21 (black on
// white), by their relative luminance in sRGB.
double contrastRatio(const QColor& a, const QColor& b);

// The accent rule itself: the system accent, the custom colour when it reads
// as one, otherwise the brand yellow.
QColor resolveAccent(AccentChoice choice, const std::optional<QString>& custom, const QColor& systemAccent);

// The accent settings (the brand yellow until told). A change of the resolved
// accent advances accentTick() so that views redraw.
void setAccentSettings(AccentChoice choice, const std::optional<QString>& custom);

// Announces every change of the resolved accent; views that draw with the
// accent connect to it.
AccentTick& accentTick();

// The platform's own accent (its highlight colour, as it was before this
// palette replaced the application palette).
QColor systemAccent();

// The application-wide appearance.
ColorScheme colorScheme();
void setColorScheme(ColorScheme scheme);

// A QPalette whose roles are this palette's colours for the scheme.
QPalette qtPalette(ColorScheme scheme);

// Gives one window (and its children) its own appearance.
void applyColorScheme(QWidget* window, ColorScheme scheme);

// The appearance a widget is drawn in: that of the nearest widget given its own
// palette (read from its window colour), else the application's.
ColorScheme colorSchemeOf(const QWidget* widget);

// A colour as a style sheet writes it, "rgba(r,g,b,a)" with the alpha as a
// fraction, so translucent palette colours keep their translucency.
QString styleSheetColour(const QColor& colour);

}  // namespace Palette
