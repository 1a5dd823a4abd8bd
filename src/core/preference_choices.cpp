/*
 * Holds the stored text of each settings choice and the way back from it. Every enum has a toRaw
 * overload that spells out its texts, and a matching FromRaw function that passes the enum's array
 * of all choices to one shared search. That search calls toRaw on each entry, so no second table
 * of texts has to be kept in step. A choice left out of its array could still be written but would
 * not be read back.
 */
#include "core/preference_choices.h"

namespace {

// The array's element type selects the toRaw overload, so the same text can serve several enums:
// "graphite" is both a Backdrop and an AppIcon. The match is exact and case-sensitive, and the
// first hit ends the search.
template <typename Choice, std::size_t count>
std::optional<Choice> fromRaw(const std::array<Choice, count>& all, const QString& raw) {
    for (const Choice choice : all) {
        if (toRaw(choice) == raw) return choice;
    }
    // Nothing rather than a default, so the caller can tell an unknown text from a real choice.
    return std::nullopt;
}

}  // namespace

// The switch has no default label, which lets the compiler warn when a new enumerator has no text.
// The same holds for the overloads below.
QString toRaw(OnClose choice) {
    switch (choice) {
    case OnClose::menuBar: return QStringLiteral("menuBar");
    case OnClose::quit: return QStringLiteral("quit");
    }
    // Only a value cast from outside the enumerators gets here. The arrays list real enumerators
    // alone, so an empty text matches none of them in fromRaw.
    return {};
}

std::optional<OnClose> onCloseFromRaw(const QString& raw) { return fromRaw(kAllOnClose, raw); }

QString toRaw(PreviewStack choice) {
    switch (choice) {
    case PreviewStack::fanned: return QStringLiteral("fanned");
    case PreviewStack::piled: return QStringLiteral("piled");
    }
    return {};
}

std::optional<PreviewStack> previewStackFromRaw(const QString& raw) { return fromRaw(kAllPreviewStacks, raw); }

// These texts are the file's format: changing one makes settings already saved under the old text
// read as unknown.
QString toRaw(PreviewCorner choice) {
    switch (choice) {
    case PreviewCorner::bottomRight: return QStringLiteral("bottomRight");
    case PreviewCorner::bottomLeft: return QStringLiteral("bottomLeft");
    case PreviewCorner::topRight: return QStringLiteral("topRight");
    case PreviewCorner::topLeft: return QStringLiteral("topLeft");
    case PreviewCorner::centre: return QStringLiteral("centre");
    }
    return {};
}

// For example "topLeft" is compared with "bottomRight", "bottomLeft" and "topRight" before it
// matches; "topleft" matches none and gives nothing.
std::optional<PreviewCorner> previewCornerFromRaw(const QString& raw) { return fromRaw(kAllPreviewCorners, raw); }

QString toRaw(DeleteScope choice) {
    switch (choice) {
    case DeleteScope::orluneOnly: return QStringLiteral("orluneOnly");
    case DeleteScope::both: return QStringLiteral("both");
    }
    return {};
}

std::optional<DeleteScope> deleteScopeFromRaw(const QString& raw) { return fromRaw(kAllDeleteScopes, raw); }

QString toRaw(NavigationPlacement choice) {
    switch (choice) {
    case NavigationPlacement::top: return QStringLiteral("top");
    case NavigationPlacement::side: return QStringLiteral("side");
    }
    return {};
}

std::optional<NavigationPlacement> navigationPlacementFromRaw(const QString& raw) {
    return fromRaw(kAllNavigationPlacements, raw);
}

QString toRaw(GalleryLayout choice) {
    switch (choice) {
    case GalleryLayout::grid: return QStringLiteral("grid");
    case GalleryLayout::list: return QStringLiteral("list");
    }
    return {};
}

std::optional<GalleryLayout> galleryLayoutFromRaw(const QString& raw) { return fromRaw(kAllGalleryLayouts, raw); }

QString toRaw(Backdrop choice) {
    switch (choice) {
    case Backdrop::plain: return QStringLiteral("plain");
    case Backdrop::sunrise: return QStringLiteral("sunrise");
    case Backdrop::dusk: return QStringLiteral("dusk");
    case Backdrop::bloom: return QStringLiteral("bloom");
    case Backdrop::ember: return QStringLiteral("ember");
    case Backdrop::orchid: return QStringLiteral("orchid");
    case Backdrop::mint: return QStringLiteral("mint");
    case Backdrop::graphite: return QStringLiteral("graphite");
    case Backdrop::wallpaper: return QStringLiteral("wallpaper");
    }
    return {};
}

std::optional<Backdrop> backdropFromRaw(const QString& raw) { return fromRaw(kAllBackdrops, raw); }

QString toRaw(NavTab choice) {
    switch (choice) {
    case NavTab::camera: return QStringLiteral("camera");
    case NavTab::gallery: return QStringLiteral("gallery");
    case NavTab::screen: return QStringLiteral("screen");
    case NavTab::settings: return QStringLiteral("settings");
    }
    return {};
}

std::optional<NavTab> navTabFromRaw(const QString& raw) { return fromRaw(kAllNavTabs, raw); }

QString toRaw(CameraSource choice) {
    switch (choice) {
    case CameraSource::mac: return QStringLiteral("mac");
    case CameraSource::iPhone: return QStringLiteral("iPhone");
    }
    return {};
}

std::optional<CameraSource> cameraSourceFromRaw(const QString& raw) { return fromRaw(kAllCameraSources, raw); }

// "system" and "custom" are also texts of AccentChoice, and "system" of Appearance, so a stored
// text means something only together with the setting it belongs to.
QString toRaw(RunnerTint choice) {
    switch (choice) {
    case RunnerTint::system: return QStringLiteral("system");
    case RunnerTint::accent: return QStringLiteral("accent");
    case RunnerTint::custom: return QStringLiteral("custom");
    }
    return {};
}

std::optional<RunnerTint> runnerTintFromRaw(const QString& raw) { return fromRaw(kAllRunnerTints, raw); }

QString toRaw(AccentChoice choice) {
    switch (choice) {
    case AccentChoice::system: return QStringLiteral("system");
    case AccentChoice::orlune: return QStringLiteral("orlune");
    case AccentChoice::custom: return QStringLiteral("custom");
    }
    return {};
}

std::optional<AccentChoice> accentChoiceFromRaw(const QString& raw) { return fromRaw(kAllAccentChoices, raw); }

QString toRaw(Appearance choice) {
    switch (choice) {
    case Appearance::light: return QStringLiteral("light");
    case Appearance::system: return QStringLiteral("system");
    case Appearance::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<Appearance> appearanceFromRaw(const QString& raw) { return fromRaw(kAllAppearances, raw); }

QString toRaw(AppIcon choice) {
    switch (choice) {
    case AppIcon::midnight: return QStringLiteral("midnight");
    case AppIcon::graphite: return QStringLiteral("graphite");
    case AppIcon::silver: return QStringLiteral("silver");
    // The one text in this file that differs from its enumerator's name; "spaceBlue" is not
    // recognised when read.
    case AppIcon::spaceBlue: return QStringLiteral("space-blue");
    case AppIcon::rose: return QStringLiteral("rose");
    }
    return {};
}

std::optional<AppIcon> appIconFromRaw(const QString& raw) { return fromRaw(kAllAppIcons, raw); }
