#pragma once

#include "camera/devices/camera_settings_store.h"

#include <memory>

class AppPreferences;

// The capture core's two settings ("cameraSource", "preferredCameraID") kept
// in the application's settings file. The core is made before the
// application's own settings store, so the adapter reads through a store of
// its own; every store of the file sees the same values.
class CameraSettingsAdapter final : public CameraSettingsStore {
public:
    CameraSettingsAdapter();
    ~CameraSettingsAdapter() override;

    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;

private:
    std::unique_ptr<AppPreferences> preferences_;
};
