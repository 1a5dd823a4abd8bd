#include "ui/palette.h"

#include "ui/accent_tick.h"
#include "ui/hex_color.h"

#include <QApplication>
#include <QWidget>

namespace {

QColor white(float alpha) { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, alpha); }
QColor black(float alpha) { return QColor::fromRgbF(0.0f, 0.0f, 0.0f, alpha); }

// What the accent and appearance follow; only touched on the main thread.
struct PaletteSettings {
    QString accentChoice = QStringLiteral("orlune");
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

QColor resolveAccent(const QString& choice, const std::optional<QString>& custom, const QColor& systemAccentColor) {
    if (choice == QLatin1String("system")) return systemAccentColor;
    if (choice == QLatin1String("custom") && custom) {
        if (const std::optional<QColor> color = colorFromHex(*custom)) return *color;
    }
    return orluneYellow();
}

QColor systemAccent() {
    PaletteSettings& state = settings();
    if (state.platformHighlight) return *state.platformHighlight;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor accent() { return resolveAccent(settings().accentChoice, settings().accentCustom, systemAccent()); }

void setAccentSettings(const QString& choice, const std::optional<QString>& custom) {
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
