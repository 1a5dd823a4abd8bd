#pragma once

#include "core/preference_choices.h"

#include <QString>

#include <optional>

// The two camera settings the capture core keeps go through this small
// interface, so the core does not depend on how the application stores its
// settings.
class CameraSettingsStore {
public:
    virtual ~CameraSettingsStore() = default;

    // The kind of camera the user chose: the computer's own until one is.
    virtual CameraSource cameraSource() const = 0;
    virtual void setCameraSource(CameraSource source) = 0;

    // The device id of the camera the user prefers ("" = none); nothing
    // when none is stored.
    virtual std::optional<QString> preferredCameraID() const = 0;
    virtual void setPreferredCameraID(const QString& id) = 0;
};
