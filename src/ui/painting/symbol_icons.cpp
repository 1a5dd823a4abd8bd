/*
 * Turns symbol names into icons and coloured glyphs. A lookup in a fixed table yields a desktop
 * theme name and the name of a bundled SVG; the theme's icon is preferred where there is a usable
 * theme, and the SVG stands in otherwise. Tinting starts from that icon, recolours its pixels and
 * stores the result in Qt's pixmap cache, while the icons themselves stay in a hash for the life
 * of the process. The application's own icon takes a separate path and skips the table.
 */
#include "ui/painting/symbol_icons.h"

#include "platform/system/resource_locator.h"

#include <QGuiApplication>
#include <QHash>
#include <QPixmapCache>
#include <QPainter>

#include <array>

namespace {

// A row holds the symbol, the theme's icon name and the bundled SVG's base name. An empty theme
// name means the bundled drawing is used under every theme; it must be "" and not null, because
// icon() reads its first character. Several symbols may share a drawing, but a repeated symbol
// would be dead, as the search stops at the first match.
constexpr std::array kTable = std::to_array<SymbolEntry>({
    // Navigation and tabs
    {"camera.fill", "camera-photo-symbolic", "camera"},
    {"camera.aperture", "camera-photo-symbolic", "camera"},
    // The settings screen's tabs
    {"camera", "camera-photo-symbolic", "camera"},
    {"paintbrush", "applications-graphics-symbolic", "palette"},
    {"key", "dialog-password-symbolic", "keyboard"},
    {"aspectratio", "zoom-fit-best-symbolic", "selection"},
    {"grid", "view-grid-symbolic", "grid"},
    {"level", "", "sliders"},
    {"photo.on.rectangle.angled", "folder-pictures-symbolic", "photo-stack"},
    {"record.circle", "media-record-symbolic", "record"},
    {"record.circle.fill", "media-record-symbolic", "record"},
    {"gearshape.fill", "emblem-system-symbolic", "gear"},
    // Camera
    {"web.camera", "camera-web-symbolic", "camera"},
    {"camera.viewfinder", "camera-photo-symbolic", "camera"},
    {"camera.filters", "applications-graphics-symbolic", "palette"},
    {"video.fill", "camera-video-symbolic", "video"},
    {"video.slash", "camera-disabled-symbolic", "video"},
    {"video.slash.fill", "camera-disabled-symbolic", "video"},
    {"iphone.gen3", "phone-symbolic", "phone"},
    {"ipad", "phone-symbolic", "phone"},
    {"laptopcomputer", "computer-laptop-symbolic", "laptop"},
    {"bolt.slash.fill", "", "bolt-slash"},
    {"sun.max.fill", "weather-clear-symbolic", "sun"},
    {"moon.fill", "weather-clear-night-symbolic", "moon"},
    {"moon.stars.fill", "weather-clear-night-symbolic", "moon"},
    {"person.fill", "avatar-default-symbolic", "person"},
    {"person.crop.square", "avatar-default-symbolic", "person"},
    {"square.grid.2x2", "view-grid-symbolic", "grid"},
    {"square.grid.2x2.fill", "view-grid-symbolic", "grid"},
    {"square.grid.3x3", "view-app-grid-symbolic", "grid"},
    {"circle.grid.3x3.fill", "view-app-grid-symbolic", "grid"},
    {"circle.lefthalf.filled", "display-brightness-symbolic", "contrast"},
    {"circle.dotted.circle", "camera-photo-symbolic", "record"},
    {"plusminus.circle", "list-add-symbolic", "plus-circle"},
    {"plus.circle", "list-add-symbolic", "plus-circle"},
    {"f.cursive", "font-x-generic-symbolic", "symbol"},
    {"wand.and.stars", "applications-graphics-symbolic", "wand"},
    {"wand.and.rays", "applications-graphics-symbolic", "wand"},
    {"paintpalette.fill", "applications-graphics-symbolic", "palette"},
    {"viewfinder", "camera-photo-symbolic", "selection"},
    {"viewfinder.rectangular", "camera-photo-symbolic", "viewfinder"},
    {"timer", "alarm-symbolic", "timer"},
    {"timelapse", "", "timelapse"},
    {"slowmo", "", "slowmo"},
    {"gauge.with.dots.needle.33percent", "", "timer"},
    // Photos, files and editing
    {"photo.fill", "image-x-generic-symbolic", "photo"},
    {"photo.badge.exclamationmark", "image-missing-symbolic", "photo"},
    {"film", "video-x-generic-symbolic", "film"},
    {"film.fill", "video-x-generic-symbolic", "film"},
    {"square.stack.3d.down.right", "view-paged-symbolic", "photo-stack"},
    {"rotate.left", "object-rotate-left-symbolic", "rotate-left"},
    {"rotate.right", "object-rotate-right-symbolic", "rotate-right"},
    {"arrow.clockwise", "view-refresh-symbolic", "rotate-right"},
    {"arrow.triangle.2.circlepath", "view-refresh-symbolic", "rotate-right"},
    {"arrow.trianglehead.2.clockwise.rotate.90", "view-refresh-symbolic", "rotate-right"},
    {"clock.arrow.2.circlepath", "document-open-recent-symbolic", "rotate-right"},
    {"arrow.uturn.backward", "edit-undo-symbolic", "undo"},
    {"square.and.arrow.up", "document-send-symbolic", "share"},
    {"arrow.up.forward.app", "send-to-symbolic", "share"},
    {"doc.on.doc", "edit-copy-symbolic", "copy"},
    {"rectangle.on.rectangle", "video-display-symbolic", "screens"},
    {"doc.badge.gearshape", "document-properties-symbolic", "gear"},
    {"arrow.down.circle.fill", "folder-download-symbolic", "download"},
    {"arrow.down.square", "go-bottom-symbolic", "scroll-down"},
    {"arrow.down.doc", "document-save-symbolic", "download"},
    {"arrow.right.circle.fill", "go-next-symbolic", "arrow-right-circle"},
    {"slider.horizontal.3", "preferences-other-symbolic", "sliders"},
    {"trash", "user-trash-symbolic", "trash"},
    {"trash.slash", "user-trash-symbolic", "trash"},
    {"waveform", "audio-x-generic-symbolic", "waveform"},
    {"text.bubble", "mail-unread-symbolic", "bubble"},
    {"exclamationmark.bubble.fill", "dialog-warning-symbolic", "bubble"},
    // Screen capture
    {"display", "video-display-symbolic", "display"},
    {"macwindow", "focus-windows-symbolic", "window"},
    {"macwindow.badge.plus", "window-new-symbolic", "window-plus"},
    {"menubar.rectangle", "open-menu-symbolic", "window"},
    {"menubar.arrow.up.rectangle", "open-menu-symbolic", "window"},
    {"rectangle.dashed", "edit-select-all-symbolic", "dashed-rect"},
    {"rectangle.dashed.badge.record", "media-record-symbolic", "dashed-rect-record"},
    {"arrow.up.and.down.and.arrow.left.and.right", "view-fullscreen-symbolic", "move"},
    {"lock.display", "system-lock-screen-symbolic", "lock"},
    {"pin.fill", "view-pin-symbolic", "pin"},
    {"eye.slash", "view-conceal-symbolic", "eye-slash"},
    {"hand.tap.fill", "", "symbol"},
    {"hand.draw.fill", "", "symbol"},
    {"calendar", "x-office-calendar-symbolic", "calendar"},
    {"link", "insert-link-symbolic", "link"},
    // Playback
    {"play.fill", "media-playback-start-symbolic", "play"},
    {"pause.fill", "media-playback-pause-symbolic", "pause"},
    {"pause.circle.fill", "media-playback-pause-symbolic", "pause"},
    {"stop.circle.fill", "media-playback-stop-symbolic", "stop"},
    // Menu-bar runners
    {"figure.walk", "", "figure"},
    {"figure.hiking", "", "figure"},
    {"figure.outdoor.cycle", "", "figure"},
    {"figure.strengthtraining.traditional", "", "figure"},
    {"pawprint", "", "pawprint"},
    {"hare", "", "hare"},
    {"tortoise", "", "tortoise"},
    // Controls and messages
    {"power", "system-shutdown-symbolic", "power"},
    {"chevron.down", "pan-down-symbolic", "chevron-down"},
    {"chevron.right", "pan-end-symbolic", "chevron-right"},
    {"checkmark", "object-select-symbolic", "checkmark"},
    {"checkmark.circle.fill", "emblem-ok-symbolic", "checkmark-circle"},
    {"xmark", "window-close-symbolic", "xmark"},
    // Ours at every size: the themes' unavailable sign loses its slash at 11 pt.
    {"slash.circle", "", "slash-circle"},
    {"lock", "changes-prevent-symbolic", "lock"},
    {"lock.fill", "changes-prevent-symbolic", "lock"},
    {"info.circle", "dialog-information-symbolic", "info"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic", "warning"},
    {"keyboard", "input-keyboard-symbolic", "keyboard"},
    {"command", "input-keyboard-symbolic", "command"},
    {"list.bullet", "view-list-symbolic", "list"},
    {"folder", "folder-symbolic", "folder"},
    {"circle", "radio-symbolic", "circle"},
    {"line.3.horizontal", "open-menu-symbolic", "menu"},
});

// "hicolor" is every icon theme's last resort: it holds applications' own
// icons, not the action symbols asked for here. It is the theme only where
// the desktop chose none, and there reading its index (thousands of lines,
// several milliseconds before the first paint) would only find nothing.
bool isDesktopTheme(const QString& name) {
    // An empty name counts as no theme too, so icon() goes straight to the bundled drawing.
    return !name.isEmpty() && name != QLatin1String("hicolor");
}

QString iconFile(const char* name) {
    // A base name such as "gear" becomes icons/gear.svg, so a fallback in the table carries
    // neither folder nor extension.
    return resourcePath(QStringLiteral("icons/%1.svg").arg(QLatin1String(name)));
}

}  // namespace

namespace SymbolIcons {

// The span points into the constant table, so it stays valid for the whole run.
std::span<const SymbolEntry> table() { return kTable; }

std::optional<SymbolEntry> entry(const QString& symbol) {
    // A linear, case-sensitive search; icon() caches its outcome, so drawing a known icon again
    // doesn't repeat it.
    for (const SymbolEntry& row : kTable)
        if (symbol == QLatin1String(row.symbol)) return row;
    return std::nullopt;
}

QString fallbackPath(const QString& symbol) {
    const std::optional<SymbolEntry> row = entry(symbol);
    // An unlisted symbol gets the generic "symbol" drawing, so callers have a path to load
    // whatever name they pass.
    return iconFile(row ? row->fallback : "symbol");
}

QIcon icon(const QString& symbol) {
    // One icon per symbol for the process: an icon keeps the pixmaps it has
    // drawn, so a widget painted with every camera frame reads and draws its
    // SVG once, not thirty times a second. Icons belong to the GUI thread.
    // Kept per theme, so a change of the desktop's icon theme is followed.
    static QHash<QString, QIcon> made;
    const QString theme = QIcon::themeName();
    // With the theme in front, "hicolor/trash" and the same symbol under another theme are
    // separate entries. Entries of an earlier theme are kept, so switching back finds them again.
    const QString key = theme + QLatin1Char('/') + symbol;
    if (const auto found = made.constFind(key); found != made.constEnd()) return *found;
    const QIcon fallback(fallbackPath(symbol));
    const std::optional<SymbolEntry> row = entry(symbol);
    // The order of the tests matters: `!row` must come first because the next one dereferences it.
    // "level" has an empty theme name and takes the bundled drawing; "trash" asks the theme for
    // "user-trash-symbolic" and gets the bundled one only if the theme lacks it.
    const QIcon chosen = !row || *row->themeName == '\0' || !isDesktopTheme(theme)
                             ? fallback
                             : QIcon::fromTheme(QLatin1String(row->themeName), fallback);
    // Unlisted symbols are stored as well, so an unknown name costs the search and the file lookup
    // once per theme.
    made.insert(key, chosen);
    return chosen;
}

QPixmap tinted(const QString& symbol, QSize size, const QColor& color, double devicePixelRatio) {
    // `size` is in logical units and the work below is in device pixels: 16x16 at a ratio of 1.5
    // becomes 24x24.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    // The ratio is part of the key because equal pixel sizes can differ in logical size: 24 pixels
    // are 16 units at 1.5 but 24 units at 1. The colour goes in as hexadecimal with its alpha, so
    // two opacities of one colour don't share a glyph.
    const QString key = QStringLiteral("orlune.symbol:%1:%2x%3:%4:%5")
                            .arg(symbol)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba(), 8, 16)
                            .arg(devicePixelRatio);
    QPixmap glyph;
    // Qt may evict entries when its cache is full; a miss only means the glyph is drawn again.
    if (QPixmapCache::find(key, &glyph)) return glyph;
    glyph = icon(symbol).pixmap(pixels);
    // A null pixmap is returned without being cached, so a later call tries again.
    if (glyph.isNull()) return glyph;
    // An icon may return a pixmap of another size than asked. Keeping the aspect ratio means the
    // result can be smaller than `pixels` in one direction: a 32x32 glyph asked for at 24x12 ends
    // up 12x12.
    if (glyph.size() != pixels) glyph = glyph.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&glyph);
    // SourceIn keeps the glyph's coverage and replaces its colour, multiplying the two alphas: an
    // edge pixel at half coverage filled with a half-transparent colour ends at a quarter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(glyph.rect(), color);
    // Painting must end before the pixmap is changed and shared with the cache.
    painter.end();
    // Set last, so that the scaling above is done against plain device pixels; from here on the
    // glyph draws at its logical size.
    glyph.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, glyph);
    return glyph;
}

// The box is a quarter larger than the point size, rounded to a whole number: 12 gives 15, and 11
// gives 13.75, so 14.
int glyphBox(double pointSize) { return qRound(pointSize * 1.25); }

QIcon applicationIcon() {
    // The icon chosen in the settings, a picture file or a vector one (which
    // names no sizes of its own), once one has been set.
    const QIcon running = QGuiApplication::windowIcon();
    // Checked at every call, so an icon set later replaces the bundled one even after that has
    // been loaded.
    if (!running.isNull()) return running;
    // Ours is read and drawn once for the process, as icon() keeps its icons:
    // the tab bar draws it again with every camera frame under it.
    static const QIcon own(iconFile("app"));
    // Built on the first call that finds no window icon, then shared by later ones.
    return own;
}

}  // namespace SymbolIcons
