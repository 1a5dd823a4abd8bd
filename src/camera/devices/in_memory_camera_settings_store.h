#pragma once

#include "camera/devices/camera_settings_store.h"

// Keeps the camera settings for the life of the object only: the core's
// default until the application hands it its settings store, and the tests'.
class InMemoryCameraSettingsStore final : public CameraSettingsStore {
public:
    std::optional<QString> cameraSource() const override { return cameraSource_; }
    void setCameraSource(const QString& source) override { cameraSource_ = source; }
    std::optional<QString> preferredCameraID() const override { return preferredCameraID_; }
    void setPreferredCameraID(const QString& id) override { preferredCameraID_ = id; }

private:
    std::optional<QString> cameraSource_;
    std::optional<QString> preferredCameraID_;
};
