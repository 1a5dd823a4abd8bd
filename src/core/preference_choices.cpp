#include "core/preference_choices.h"

namespace {

template <typename Choice, std::size_t count>
std::optional<Choice> fromRaw(const std::array<Choice, count>& all, const QString& raw) {
    for (const Choice choice : all) {
        if (toRaw(choice) == raw) return choice;
    }
    return std::nullopt;
}

}  // namespace

QString toRaw(OnClose choice) {
    switch (choice) {
    case OnClose::menuBar: return QStringLiteral("menuBar");
    case OnClose::quit: return QStringLiteral("quit");
    }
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

QStringList appearanceOptions() {
    return {QStringLiteral("light"), QStringLiteral("system"), QStringLiteral("dark")};
}
