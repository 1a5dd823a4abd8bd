#pragma once

#include <QString>

#include <array>
#include <optional>

// The runner glyphs of the menu-bar item, in the order the pickers offer them.
enum class MenuBarIcon { tamsel, film, cat, beagle, horse, frog, liftbro, bike, hike };

inline constexpr std::array kAllMenuBarIcons{MenuBarIcon::tamsel, MenuBarIcon::film,    MenuBarIcon::cat,
                                             MenuBarIcon::beagle, MenuBarIcon::horse,   MenuBarIcon::frog,
                                             MenuBarIcon::liftbro, MenuBarIcon::bike,   MenuBarIcon::hike};

// The stored name ("tamsel", "film", …), also the glyph's id.
QString toRaw(MenuBarIcon icon);
std::optional<MenuBarIcon> menuBarIconFromRaw(const QString& raw);

// The symbol standing in for the glyph when its frame files are missing.
QString fallbackSymbol(MenuBarIcon icon);

// How many frames the glyph's right-facing set has.
int frameCount(MenuBarIcon icon);

// The image name of a frame: "<set>-<index modulo the set's frames>". Only the
// bike and the hike have left-facing sets ("bikeleft", "hikeleft"); any other
// glyph asked to face left uses its right-facing frames.
QString frameName(MenuBarIcon icon, int index, bool facingLeft);

// The image folder of the glyph's frames for that direction, under "Runners".
QString folder(MenuBarIcon icon, bool facingLeft);

// The glyph's name for people ("Bench press").
QString runnerName(MenuBarIcon icon);
// The installed picture of the glyph's first frame facing right; empty when
// there is none.
QString runnerFramePath(MenuBarIcon icon);

// What a glyph name that earlier versions stored has become.
struct RetiredMenuBarIcon {
    MenuBarIcon icon;
    bool facesLeft;
};

// The replacement of a retired glyph name; nothing for any other name.
std::optional<RetiredMenuBarIcon> retiredMenuBarIcon(const QString& storedName);
