#pragma once

#include "core/menu_bar_icon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class AppPreferences;

// The runner frames of the tray item: loaded from resources/Runners, turned
// to face left, sized to the tray's 18 px and coloured in one of the three
// looks (the desktop's foreground, a tint, or the recording mark).
class RunnerGlyphs {
public:
    static constexpr int kHeight = 18;
    // The recording mark's diameter, as a share of the glyph's width.
    static constexpr double kMarkShare = 0.34;

    // Whether a left-facing frame is the right-facing one mirrored (every
    // runner but the bike and the hike, which have frames of their own).
    static bool mirrors(MenuBarIcon runner, bool facingLeft);
    // The frame's key in the image cache: its name, "-mirrored" when mirrored.
    static QString cacheKey(MenuBarIcon runner, int index, bool facingLeft);
    // The frame file under the resources folder.
    static QString relativePath(MenuBarIcon runner, int index, bool facingLeft);
    // A frame of `pixels` drawn 18 high: its width in proportion, rounded
    // half away from zero (18 when the height is not positive).
    static QSize glyphSize(QSize pixels);

    // The frame file read once (and mirrored when facing left), from the
    // process-wide cache; nothing when the file is missing or unreadable.
    static std::optional<QImage> frame(MenuBarIcon runner, int index, bool facingLeft);

    // The runner's tint: the accent colour, or the custom colour when it
    // reads as one; nothing for the tray's own.
    static std::optional<QColor> chosenTint(const AppPreferences& preferences);
    // The text that tells looks of different colours apart: "system",
    // "accent", or "custom:" followed by the custom colour.
    static QString tintString(const AppPreferences& preferences);

    // One frame as the tray shows it, at 1x and 2x: with `recording`, in
    // `foreground` with the red mark at its top right; else in `tint`, or
    // in `foreground` without one. Linux trays do not recolour icons, so the
    // foreground is the desktop's text colour. Null when neither the frame
    // nor its symbol can be drawn.
    static QIcon draw(MenuBarIcon runner, int index, bool recording, bool facingLeft,
                      const std::optional<QColor>& tint, const QColor& foreground);
    // The same as one picture of the given device pixel ratio.
    static QImage compose(MenuBarIcon runner, int index, bool recording, bool facingLeft,
                          const std::optional<QColor>& tint, const QColor& foreground, double pixelRatio);
};
