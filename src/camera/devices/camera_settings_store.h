#pragma once

#include <QString>

#include <optional>

// The two camera settings the capture core keeps go through this small
// interface, so the core does not depend on how the application stores its
// settings. Each reads nothing when no value of its kind is stored.
class CameraSettingsStore {
public:
    virtual ~CameraSettingsStore() = default;

    // The kind of camera the user chose, as its raw value ("mac", "iPhone").
    virtual std::optional<QString> cameraSource() const = 0;
    virtual void setCameraSource(const QString& source) = 0;

    // The device id of the camera the user prefers ("" = none).
    virtual std::optional<QString> preferredCameraID() const = 0;
    virtual void setPreferredCameraID(const QString& id) = 0;
};
