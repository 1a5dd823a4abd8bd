#pragma once

#include "camera/devices/camera_settings_store.h"

// Keeps the camera settings for the life of the object only: the core's
// default until the application hands it its settings store, and the tests'.
class InMemoryCameraSettingsStore final : public CameraSettingsStore {
public:
    CameraSource cameraSource() const override { return cameraSource_; }
    void setCameraSource(CameraSource source) override { cameraSource_ = source; }
    std::optional<QString> preferredCameraID() const override { return preferredCameraID_; }
    void setPreferredCameraID(const QString& id) override { preferredCameraID_ = id; }

private:
    CameraSource cameraSource_ = CameraSource::mac;
    std::optional<QString> preferredCameraID_;
};
