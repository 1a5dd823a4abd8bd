#include "app/camera_choices_keeper.h"

#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"

CameraChoicesKeeper::CameraChoicesKeeper(OrluneState& state, ProfileStore& profiles, AppPreferences& preferences,
                                         QObject* parent)
    : QObject(parent), state_(state), profiles_(profiles) {
    state_.setShowFaceGuide(preferences.showFaceGuide());
    connect(&state_, &OrluneState::showFaceGuideChanged, &preferences, &AppPreferences::setShowFaceGuide);
    connect(&state_, &OrluneState::gridEnabledChanged, this, &CameraChoicesKeeper::storeOverlays);
    connect(&state_, &OrluneState::levelEnabledChanged, this, &CameraChoicesKeeper::storeOverlays);
}

void CameraChoicesKeeper::storeOverlays() {
    std::optional<Profile> profile = profiles_.current();
    if (!profile) return;
    Profile::Preferences& stored = profile->preferences;
    // The profile being applied announces what it already holds: nothing to write.
    if (stored.gridEnabled == state_.gridEnabled() && stored.levelEnabled == state_.levelEnabled()) return;
    stored.gridEnabled = state_.gridEnabled();
    stored.levelEnabled = state_.levelEnabled();
    profiles_.update(*profile);
}
