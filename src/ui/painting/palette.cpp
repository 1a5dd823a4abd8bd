#include "ui/painting/palette.h"

#include "ui/controls/accent_tick.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/hex_color.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QColor white(float alpha) { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, alpha); }
QColor black(float alpha) { return QColor::fromRgbF(0.0f, 0.0f, 0.0f, alpha); }

// What the accent and appearance follow; only touched on the main thread.
struct PaletteSettings {
    AccentChoice accentChoice = AccentChoice::orlune;
    std::optional<QString> accentCustom;
    ColorScheme scheme = ColorScheme::light;
    std::optional<QColor> platformHighlight;  // captured before the first palette replacement
    AccentTick accentTick;
};

// The one process-wide instance the application keeps outside OrluneApp. The
// palette extends QApplication's palette, which is itself process-wide: every
// widget, however deep and whoever made it, reads the accent and the scheme
// while it paints, and a change must reach all of them, so there is nothing
// to hand it down through. Lives as long as the process.
PaletteSettings& settings() {
    static PaletteSettings* const state = new PaletteSettings;
    return *state;
}

QColor opaque(const QColor& color) {
    QColor c = color;
    c.setAlphaF(1.0f);
    return c;
}

// A translucent colour flattened onto the sheet, for palette roles that
// widgets paint without blending.
QColor over(const QColor& top, const QColor& bottom) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a), 1.0f);
}

// The relative luminance of an opaque sRGB colour.
double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// `colour` with its channels scaled by `factor`: darker, same hue and
// saturation, rounded to whole steps as it is painted.
QColor shade(const QColor& colour, double factor) {
    const QColor rgb = colour.toRgb();
    return QColor::fromRgb(qRound(rgb.red() * factor), qRound(rgb.green() * factor), qRound(rgb.blue() * factor));
}

}  // namespace

QColor AdaptiveColor::in(const QWidget* widget) const { return resolved(Palette::colorSchemeOf(widget)); }

namespace Palette {

QColor orluneYellow() {
    static const QColor color = QColor::fromRgbF(1.0f, 0.84f, 0.16f);
    return color;
}
QColor shutter() { return Qt::white; }
QColor recording() {
    static const QColor color = QColor::fromRgbF(0.98f, 0.24f, 0.24f);
    return color;
}
QColor simulated() {
    static const QColor color = QColor::fromRgbF(1.0f, 0.62f, 0.24f);
    return color;
}

AdaptiveColor chrome() { return adaptive(white(0.92f), black(0.88f)); }
AdaptiveColor dim() { return adaptive(white(0.55f), black(0.50f)); }
AdaptiveColor hairline() { return adaptive(white(0.12f), black(0.10f)); }
AdaptiveColor recess() { return adaptive(white(0.06f), black(0.07f)); }
AdaptiveColor surface() { return adaptive(white(0.07f), black(0.03f)); }
AdaptiveColor sheet() { return adaptive(Qt::black, QColor::fromRgbF(0.955f, 0.955f, 0.955f)); }

QColor resolveAccent(AccentChoice choice, const std::optional<QString>& custom, const QColor& systemAccentColor) {
    switch (choice) {
    case AccentChoice::system: return systemAccentColor;
    case AccentChoice::custom:
        if (const std::optional<QColor> color = custom ? colorFromHex(*custom) : std::nullopt) return *color;
        break;
    case AccentChoice::orlune: break;
    }
    return orluneYellow();
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkBackdrop(ColorScheme scheme) {
    // The darkest light fill accent text sits on is a glass capsule on the
    // camera's glass band over a dark picture; every fill of the tabs and
    // sheets is lighter.
    const QColor material = GlassPainter::materialColor(scheme);
    return over(material, over(material, Qt::black));
}

QColor accentInk(ColorScheme scheme, const QColor& background) {
    const QColor colour = opaque(accent());
    if (scheme == ColorScheme::dark || contrastRatio(colour, background) >= kReadableContrast) return colour;
    // Darkening only ever raises the contrast against a light background:
    // find the largest factor that still reads, to whole colour steps.
    double readable = 0;
    double unreadable = 1;
    for (int step = 0; step < 16; ++step) {
        const double middle = (readable + unreadable) / 2;
        if (contrastRatio(shade(colour, middle), background) >= kReadableContrast)
            readable = middle;
        else
            unreadable = middle;
    }
    QColor ink = shade(colour, readable);
    // Rounding to whole steps can land just short; black always reads on a light background.
    for (double factor = readable; contrastRatio(ink, background) < kReadableContrast && factor > 0; factor -= 0.01)
        ink = shade(colour, std::max(0.0, factor - 0.01));
    return ink;
}

QColor accentInk(ColorScheme scheme) { return accentInk(scheme, inkBackdrop(scheme)); }

QColor readableText(const QColor& ink, const QColor& background) {
    const QColor flat = over(ink, background);
    if (contrastRatio(flat, background) >= kReadableContrast) return flat;
    const QColor pole = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
                            ? QColor(Qt::black)
                            : QColor(Qt::white);
    // The least move toward the pole that reads, to a hundredth.
    for (int step = 1; step <= 100; ++step) {
        QColor toward = pole;
        toward.setAlphaF(static_cast<float>(step) / 100.0f);
        const QColor moved = over(toward, flat);
        if (contrastRatio(moved, background) >= kReadableContrast) return moved;
    }
    return pole;
}

QColor accentInk(const QWidget* widget, const QColor& fill) {
    const ColorScheme scheme = colorSchemeOf(widget);
    return accentInk(scheme, over(fill, inkBackdrop(scheme)));
}

QColor systemAccent() {
    PaletteSettings& state = settings();
    if (state.platformHighlight) return *state.platformHighlight;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor accent() { return resolveAccent(settings().accentChoice, settings().accentCustom, systemAccent()); }

void setAccentSettings(AccentChoice choice, const std::optional<QString>& custom) {
    const QColor before = accent();
    settings().accentChoice = choice;
    settings().accentCustom = custom;
    if (accent() != before) settings().accentTick.advance();
}

AccentTick& accentTick() { return settings().accentTick; }

ColorScheme colorScheme() { return settings().scheme; }

QPalette qtPalette(ColorScheme scheme) {
    const QColor background = sheet().resolved(scheme);
    const QColor text = opaque(over(chrome().resolved(scheme), background));
    const QColor secondary = over(dim().resolved(scheme), background);
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, over(recess().resolved(scheme), background));
    palette.setColor(QPalette::AlternateBase, over(surface().resolved(scheme), background));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, over(surface().resolved(scheme), background));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, background);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Mid, over(hairline().resolved(scheme), background));
    palette.setColor(QPalette::Highlight, systemAccent());
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    return palette;
}

void setColorScheme(ColorScheme scheme) {
    PaletteSettings& state = settings();
    if (!state.platformHighlight)
        state.platformHighlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    state.scheme = scheme;
    QApplication::setPalette(qtPalette(scheme));
}

void applyColorScheme(QWidget* window, ColorScheme scheme) {
    if (!settings().platformHighlight)
        settings().platformHighlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    window->setPalette(qtPalette(scheme));
}

ColorScheme colorSchemeOf(const QWidget* widget) {
    // A window given its own appearance carries it in its palette; every other
    // widget is drawn in the application's.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_SetPalette))
            return w->palette().color(QPalette::Window).lightnessF() < 0.5f ? ColorScheme::dark : ColorScheme::light;
    }
    return settings().scheme;
}

QString styleSheetColour(const QColor& colour) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

}  // namespace Palette
