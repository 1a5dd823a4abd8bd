/*
 * Keeps two chips in step with the stored gallery layout: a choice is written to the preferences,
 * and their change signal runs showStored again.
 */
#include "gallery_ui/layout_toggle.h"

#include "core/app_preferences.h"

namespace {

// Indexed by chip, so the order must match the choices given to the base class.
constexpr GalleryLayout kLayouts[] = {GalleryLayout::grid, GalleryLayout::list};

}  // namespace

LayoutToggle::LayoutToggle(AppPreferences& preferences, QWidget* parent)
    : ChoiceCapsule(QList<Choice>{{{}, QStringLiteral("square.grid.2x2")}, {{}, QStringLiteral("list.bullet")}},
                    CapsuleButton::Size::symbol, Fit::hugging, parent),
      preferences_(preferences) {
    setObjectName(QStringLiteral("layoutToggle"));
    showStored();
    connect(&preferences, &AppPreferences::galleryLayoutChanged, this, &LayoutToggle::showStored);
    connect(this, &ChoiceCapsule::chosen, this,
            [this](int index) { preferences_.setGalleryLayout(kLayouts[index]); });
}

void LayoutToggle::showStored() {
    const std::optional<GalleryLayout> layout = preferences_.galleryLayout();
    // An empty setting equals neither entry and leaves -1.
    int lit = -1;
    for (int index = 0; index < 2; ++index)
        if (layout == kLayouts[index]) lit = index;
    setSelected(lit);
}
