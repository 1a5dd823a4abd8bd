#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>
#include <span>

// The interface names its glyphs by symbol names ("camera.fill",
// "gearshape.fill", …). Each maps to a freedesktop icon name, looked up in the
// desktop's icon theme, and to a fallback SVG of our own in resources/icons/.
struct SymbolEntry {
    const char* symbol;
    const char* themeName;  // empty when no standard name fits
    const char* fallback;   // file name under resources/icons/, without ".svg"
};

namespace SymbolIcons {

std::span<const SymbolEntry> table();
std::optional<SymbolEntry> entry(const QString& symbol);

// The fallback SVG's path for a symbol; the generic glyph for unknown names.
QString fallbackPath(const QString& symbol);

// The icon of the desktop's icon theme where it has one, else our own
// drawing; ours too where the only theme is the last-resort "hicolor".
QIcon icon(const QString& symbol);

// The glyph at a size in one colour, as symbols are drawn: its shape kept,
// every pixel tinted.
QPixmap tinted(const QString& symbol, QSize size, const QColor& color, double devicePixelRatio = 1.0);

// The square a symbol drawn at a font size takes: symbols stand a little taller
// than the letters of the same size.
int glyphBox(double pointSize);

// The application's icon: the running application's window icon, else our own.
QIcon applicationIcon();

}  // namespace SymbolIcons
