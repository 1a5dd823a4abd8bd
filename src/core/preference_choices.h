#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The choices the settings hold, each with its stored text. The texts are the
// settings file's format: only the settings store turns a choice into its
// text and back (a text that names none reads as the setting's default);
// everyone else reads and writes the choice itself.

// Where a choice stands in its list of all (a picker's row or chip); 0 for
// one that is not there.
template <typename Choice, std::size_t count>
constexpr int choiceIndex(const std::array<Choice, count>& all, Choice choice) {
    for (std::size_t index = 0; index < count; ++index)
        if (all[index] == choice) return static_cast<int>(index);
    return 0;
}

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

// The window backdrop.
enum class Backdrop { plain, sunrise, dusk, bloom, ember, orchid, mint, graphite, wallpaper };
// Every backdrop, in the order the settings screen lists them.
inline constexpr std::array kAllBackdrops{Backdrop::plain,  Backdrop::sunrise, Backdrop::dusk,
                                          Backdrop::bloom,  Backdrop::ember,   Backdrop::orchid,
                                          Backdrop::mint,   Backdrop::graphite, Backdrop::wallpaper};
QString toRaw(Backdrop choice);
std::optional<Backdrop> backdropFromRaw(const QString& raw);

// The four tabs of the window, in the top bar's order.
enum class NavTab { camera, gallery, screen, settings };
inline constexpr std::array kAllNavTabs{NavTab::camera, NavTab::gallery, NavTab::screen, NavTab::settings};
QString toRaw(NavTab choice);
std::optional<NavTab> navTabFromRaw(const QString& raw);

// The kind of camera the user prefers: the computer's own or external
// cameras, or a phone or tablet used as a camera.
enum class CameraSource { mac, iPhone };
inline constexpr std::array kAllCameraSources{CameraSource::mac, CameraSource::iPhone};
QString toRaw(CameraSource choice);
std::optional<CameraSource> cameraSourceFromRaw(const QString& raw);

// The colour the tray runner is drawn in: the tray's own, the accent, or a
// colour of the user's.
enum class RunnerTint { system, accent, custom };
inline constexpr std::array kAllRunnerTints{RunnerTint::system, RunnerTint::accent, RunnerTint::custom};
QString toRaw(RunnerTint choice);
std::optional<RunnerTint> runnerTintFromRaw(const QString& raw);

// The accent: the desktop's highlight, the brand yellow, or a colour of the
// user's.
enum class AccentChoice { system, orlune, custom };
inline constexpr std::array kAllAccentChoices{AccentChoice::system, AccentChoice::orlune, AccentChoice::custom};
QString toRaw(AccentChoice choice);
std::optional<AccentChoice> accentChoiceFromRaw(const QString& raw);

// The appearance the window is drawn in, in the order the pickers offer them.
enum class Appearance { light, system, dark };
inline constexpr std::array kAllAppearances{Appearance::light, Appearance::system, Appearance::dark};
QString toRaw(Appearance choice);
std::optional<Appearance> appearanceFromRaw(const QString& raw);

// The application icon: recolourings of our own, in the order the pickers
// show them; the first is the installed one.
enum class AppIcon { midnight, graphite, silver, spaceBlue, rose };
inline constexpr std::array kAllAppIcons{AppIcon::midnight, AppIcon::graphite, AppIcon::silver, AppIcon::spaceBlue,
                                         AppIcon::rose};
QString toRaw(AppIcon choice);  // also the name of its picture file
std::optional<AppIcon> appIconFromRaw(const QString& raw);
