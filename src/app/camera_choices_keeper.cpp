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
    connect(&state, &OrluneState::timerSecondsChanged, this,
            [this](qint64 seconds) { store(&Profile::Preferences::timerSeconds, seconds); });
}

template <typename Value>
void CameraChoicesKeeper::store(Value Profile::Preferences::*field, Value value) {
    std::optional<Profile> profile = profiles_.current();
    // The profile being applied announces what it already holds: nothing to write.
    if (!profile || profile->preferences.*field == value) return;
    profile->preferences.*field = value;
    profiles_.update(*profile);
}
