#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The allowed values of the text settings that name a choice. Settings store
// the raw texts; each reader turns a text into its choice and picks its own
// fallback for a text that names none.

// What closing the last window does.
enum class OnClose { menuBar, quit };
inline constexpr std::array kAllOnClose{OnClose::menuBar, OnClose::quit};
QString toRaw(OnClose choice);
std::optional<OnClose> onCloseFromRaw(const QString& raw);

// How several floating shot previews are stacked.
enum class PreviewStack { fanned, piled };
inline constexpr std::array kAllPreviewStacks{PreviewStack::fanned, PreviewStack::piled};
QString toRaw(PreviewStack choice);
std::optional<PreviewStack> previewStackFromRaw(const QString& raw);

// Where floating shot previews appear.
enum class PreviewCorner { bottomRight, bottomLeft, topRight, topLeft, centre };
inline constexpr std::array kAllPreviewCorners{PreviewCorner::bottomRight, PreviewCorner::bottomLeft,
                                               PreviewCorner::topRight, PreviewCorner::topLeft,
                                               PreviewCorner::centre};
QString toRaw(PreviewCorner choice);
std::optional<PreviewCorner> previewCornerFromRaw(const QString& raw);

// What deleting a capture in the gallery removes: the file only, or also the
// matching Photos asset.
enum class DeleteScope { orluneOnly, both };
inline constexpr std::array kAllDeleteScopes{DeleteScope::orluneOnly, DeleteScope::both};
QString toRaw(DeleteScope choice);
std::optional<DeleteScope> deleteScopeFromRaw(const QString& raw);

// Where the tabs sit: a bar across the top of the window, or a column down
// its side.
enum class NavigationPlacement { top, side };
inline constexpr std::array kAllNavigationPlacements{NavigationPlacement::top, NavigationPlacement::side};
QString toRaw(NavigationPlacement choice);
std::optional<NavigationPlacement> navigationPlacementFromRaw(const QString& raw);

// How the gallery lays out its captures.
enum class GalleryLayout { grid, list };
inline constexpr std::array kAllGalleryLayouts{GalleryLayout::grid, GalleryLayout::list};
QString toRaw(GalleryLayout choice);
std::optional<GalleryLayout> galleryLayoutFromRaw(const QString& raw);

// The appearances in the order the pickers offer them.
QStringList appearanceOptions();
