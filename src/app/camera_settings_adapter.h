#pragma once

#include "camera/devices/camera_settings_store.h"

class AppPreferences;

// The capture core's two settings kept in the application's settings file
// under "cameraSource" and "preferredCameraID", through the application's
// settings store, which must outlive the adapter.
class CameraSettingsAdapter final : public CameraSettingsStore {
public:
    explicit CameraSettingsAdapter(AppPreferences& preferences);

    CameraSource cameraSource() const override;
    void setCameraSource(CameraSource source) override;
    std::optional<QString> preferredCameraID() const override;
    void setPreferredCameraID(const QString& id) override;

private:
    AppPreferences& preferences_;
};
