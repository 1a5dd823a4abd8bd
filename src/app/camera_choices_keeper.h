#pragma once

#include "core/profile.h"

#include <QObject>

class AppPreferences;
class OrluneState;
class ProfileStore;

// Keeps the camera choices a user expects back after a restart: the grid,
// the level and the self-timer go into the current profile (which the window applies when it
// first opens), the face guide into the settings file. Whoever changes them
// (the camera's controls, the settings, the main menu), they are stored at
// once. The three objects must outlive the keeper.
class CameraChoicesKeeper : public QObject {
    Q_OBJECT

public:
    // Puts the stored face guide on the state at once.
    CameraChoicesKeeper(OrluneState& state, ProfileStore& profiles, AppPreferences& preferences,
                        QObject* parent = nullptr);

private:
    template <typename Value>
    void store(Value Profile::Preferences::*field, Value value);

    ProfileStore& profiles_;
};
