/*
 * Gives each quick control its id, caption and symbol name from a single switch, with the public
 * functions each picking one of the three texts. The reverse lookup searches the list of controls
 * through toRaw, so a control has to be in that list to be found by its id.
 */
#include "core/orlune_control.h"

// Adding a control to the list stops the build until this number, and the last entry checked below
// if it moved, are updated too.
static_assert(kAllOrluneControls.size() == 11, "every quick control is listed once");
static_assert(kAllOrluneControls.front() == OrluneControl::flash && kAllOrluneControls.back() == OrluneControl::burst);

namespace {

// The pointers refer to string literals, which live for the whole program, so returning this
// struct by value is enough.
struct ControlText {
    const char* raw;
    const char* title;
    const char* symbol;
};

ControlText text(OrluneControl control) {
    switch (control) {
    case OrluneControl::flash: return {"flash", "FLASH", "bolt.slash.fill"};
    case OrluneControl::depth: return {"depth", "DEPTH", "f.cursive"};
    case OrluneControl::timer: return {"timer", "TIMER", "timer"};
    case OrluneControl::exposure: return {"exposure", "EXPOSURE", "plus.circle"};
    case OrluneControl::styles: return {"styles", "STYLES", "circle.dotted.circle"};
    case OrluneControl::aspect: return {"aspect", "ASPECT", "aspectratio"};
    case OrluneControl::nightMode: return {"nightMode", "NIGHT MODE", "moon.fill"};
    case OrluneControl::grid: return {"grid", "GRID", "grid"};
    case OrluneControl::level: return {"level", "LEVEL", "level"};
    case OrluneControl::format: return {"format", "FORMAT", "doc.badge.gearshape"};
    case OrluneControl::burst: return {"burst", "BURST", "square.stack.3d.down.right"};
    }
    // Empty strings rather than null pointers, so the callers convert them to empty text.
    return {"", "", ""};
}

}  // namespace

QString toRaw(OrluneControl control) { return QString::fromLatin1(text(control).raw); }

std::optional<OrluneControl> orluneControlFromRaw(const QString& raw) {
    for (const OrluneControl control : kAllOrluneControls) {
        if (toRaw(control) == raw) return control;
    }
    return std::nullopt;
}

QString title(OrluneControl control) { return QString::fromLatin1(text(control).title); }

QString symbol(OrluneControl control) { return QString::fromLatin1(text(control).symbol); }
