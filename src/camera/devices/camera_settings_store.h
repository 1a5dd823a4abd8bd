#pragma once

#include <QString>

#include <optional>

// The two camera settings the capture core keeps ("cameraSource",
// "preferredCameraID") go through this small key/value interface, so the core
// does not depend on how the application stores its settings.
class CameraSettingsStore {
public:
    virtual ~CameraSettingsStore() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};
