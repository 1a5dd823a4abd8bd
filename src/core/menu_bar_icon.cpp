/*
 * Maps each menu-bar glyph to its stored name, frame count, image names, fallback symbol and
 * display name, and maps retired stored names to current glyphs. The stored name is also the base
 * of the image folder and frame names, so changing one affects both saved settings and resource
 * lookup. Frame names are built from the direction, the frame count of that direction's set and a
 * running index.
 */
#include "core/menu_bar_icon.h"

#include "platform/system/resource_locator.h"

namespace {

struct RetiredRow {
    const char* storedName;
    RetiredMenuBarIcon replacement;
};

// These names are absent from the current raw names, so menuBarIconFromRaw rejects them and
// retiredMenuBarIcon has to be asked. A true flag keeps the direction of the old name even where
// the new glyph has no left-facing set: "pushupleft" becomes liftbro facing left, which folder()
// resolves to the right-facing "liftbro".
constexpr std::array kRetiredIcons{
    RetiredRow{"pushup", {MenuBarIcon::liftbro, false}},   RetiredRow{"pushupleft", {MenuBarIcon::liftbro, true}},
    RetiredRow{"onearm", {MenuBarIcon::liftbro, false}},   RetiredRow{"flex", {MenuBarIcon::liftbro, false}},
    RetiredRow{"swim", {MenuBarIcon::hike, false}},        RetiredRow{"swimleft", {MenuBarIcon::hike, true}},
    RetiredRow{"lens", {MenuBarIcon::tamsel, false}},      RetiredRow{"shutter", {MenuBarIcon::tamsel, false}},
    RetiredRow{"bikeleft", {MenuBarIcon::bike, true}},     RetiredRow{"hikeleft", {MenuBarIcon::hike, true}},
};

// One count serves both left-facing sets, so the bike's and the hike's must have equally many
// frames.
constexpr int kLeftFacingFrames = 10;

bool hasLeftFacingSet(MenuBarIcon icon) { return icon == MenuBarIcon::bike || icon == MenuBarIcon::hike; }

}  // namespace

QString toRaw(MenuBarIcon icon) {
    switch (icon) {
    case MenuBarIcon::tamsel: return QStringLiteral("tamsel");
    case MenuBarIcon::film: return QStringLiteral("film");
    case MenuBarIcon::cat: return QStringLiteral("cat");
    case MenuBarIcon::beagle: return QStringLiteral("beagle");
    case MenuBarIcon::horse: return QStringLiteral("horse");
    case MenuBarIcon::frog: return QStringLiteral("frog");
    case MenuBarIcon::liftbro: return QStringLiteral("liftbro");
    case MenuBarIcon::bike: return QStringLiteral("bike");
    case MenuBarIcon::hike: return QStringLiteral("hike");
    }
    return {};
}

// Exact match against the current names only; an empty text or a retired name such as "bikeleft"
// gives nothing.
std::optional<MenuBarIcon> menuBarIconFromRaw(const QString& raw) {
    for (const MenuBarIcon icon : kAllMenuBarIcons) {
        if (toRaw(icon) == raw) return icon;
    }
    return std::nullopt;
}

int frameCount(MenuBarIcon icon) {
    switch (icon) {
    case MenuBarIcon::tamsel: return 8;
    case MenuBarIcon::film: return 8;
    case MenuBarIcon::cat: return 5;
    case MenuBarIcon::beagle: return 9;
    case MenuBarIcon::horse: return 6;
    case MenuBarIcon::frog: return 5;
    case MenuBarIcon::liftbro: return 8;
    case MenuBarIcon::bike: return 10;
    case MenuBarIcon::hike: return 10;
    }
    // One rather than zero, because frameName divides by this count.
    return 1;
}

QString folder(MenuBarIcon icon, bool facingLeft) {
    // The suffix yields "bikeleft" or "hikeleft". These are folder names here, although the same
    // texts also occur as retired stored names.
    if (facingLeft && hasLeftFacingSet(icon)) return toRaw(icon) + QStringLiteral("left");
    return toRaw(icon);
}

QString frameName(MenuBarIcon icon, int index, bool facingLeft) {
    // Uses the same test as folder(), so that the frame count and the name prefix refer to the
    // same set.
    const bool leftSet = facingLeft && hasLeftFacingSet(icon);
    // For the cat with 5 frames, index 12 gives 2 and "cat-2". Index -3 has remainder -3 in C++,
    // then -3 + 5 = 2, again "cat-2". Frames are numbered from 0.
    const int frames = leftSet ? kLeftFacingFrames : frameCount(icon);
    // A non-negative remainder, so that a counter that wrapped still names a frame.
    const int frame = ((index % frames) + frames) % frames;
    return folder(icon, facingLeft) + QLatin1Char('-') + QString::number(frame);
}

std::optional<RetiredMenuBarIcon> retiredMenuBarIcon(const QString& storedName) {
    for (const RetiredRow& row : kRetiredIcons) {
        if (storedName == QLatin1String(row.storedName)) return row.replacement;
    }
    return std::nullopt;
}

QString fallbackSymbol(MenuBarIcon icon) {
    switch (icon) {
    case MenuBarIcon::tamsel: return QStringLiteral("camera.aperture");
    case MenuBarIcon::film: return QStringLiteral("film");
    case MenuBarIcon::cat:
    case MenuBarIcon::beagle: return QStringLiteral("pawprint");
    case MenuBarIcon::horse: return QStringLiteral("hare");
    case MenuBarIcon::frog: return QStringLiteral("tortoise");
    case MenuBarIcon::liftbro: return QStringLiteral("figure.strengthtraining.traditional");
    case MenuBarIcon::bike: return QStringLiteral("figure.outdoor.cycle");
    case MenuBarIcon::hike: return QStringLiteral("figure.hiking");
    }
    // Repeats the tamsel symbol, so a value outside the enumerators still has something to draw.
    return QStringLiteral("camera.aperture");
}

// Display text, kept apart from toRaw because the two differ in more than capitals: "liftbro"
// reads "Bench press" and "bike" reads "Cycling". It must not be stored as an id.
QString runnerName(MenuBarIcon runner) {
    switch (runner) {
    case MenuBarIcon::tamsel: return QStringLiteral("Tamsel");
    case MenuBarIcon::film: return QStringLiteral("Film");
    case MenuBarIcon::cat: return QStringLiteral("Cat");
    case MenuBarIcon::beagle: return QStringLiteral("Beagle");
    case MenuBarIcon::horse: return QStringLiteral("Horse");
    case MenuBarIcon::frog: return QStringLiteral("Frog");
    case MenuBarIcon::liftbro: return QStringLiteral("Bench press");
    case MenuBarIcon::bike: return QStringLiteral("Cycling");
    case MenuBarIcon::hike: return QStringLiteral("Hiking");
    }
    return {};
}

QString runnerFramePath(MenuBarIcon runner) {
    // For the hike this asks for "Runners/hike/hike-0.png". Both parts come from the same
    // direction, so the folder and the file prefix agree.
    return resourcePath(QStringLiteral("Runners/%1/%2.png").arg(folder(runner, false), frameName(runner, 0, false)));
}
