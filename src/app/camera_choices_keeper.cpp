#include "app/camera_choices_keeper.h"

#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"

CameraChoicesKeeper::CameraChoicesKeeper(OrluneState& state, ProfileStore& profiles, AppPreferences& preferences,
                                         QObject* parent)
    : QObject(parent), profiles_(profiles) {
    state.setShowFaceGuide(preferences.showFaceGuide());
    connect(&state, &OrluneState::showFaceGuideChanged, &preferences, &AppPreferences::setShowFaceGuide);
    // Each field on its own: a profile being applied changes them one by one.
    connect(&state, &OrluneState::gridEnabledChanged, this,
            [this](bool on) { store(&Profile::Preferences::gridEnabled, on); });
    connect(&state, &OrluneState::levelEnabledChanged, this,
            [this](bool on) { store(&Profile::Preferences::levelEnabled, on); });
}

void CameraChoicesKeeper::store(bool Profile::Preferences::*field, bool on) {
    std::optional<Profile> profile = profiles_.current();
    // The profile being applied announces what it already holds: nothing to write.
    if (!profile || profile->preferences.*field == on) return;
    profile->preferences.*field = on;
    profiles_.update(*profile);
}
