#pragma once

#include "camera/devices/camera_settings_store.h"

class AppPreferences;

// The capture core's two settings ("cameraSource", "preferredCameraID") kept
// in the application's settings file, through the application's settings
// store, which must outlive the adapter.
class CameraSettingsAdapter final : public CameraSettingsStore {
public:
    explicit CameraSettingsAdapter(AppPreferences& preferences);

    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;

private:
    AppPreferences& preferences_;
};
