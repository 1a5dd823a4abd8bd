#include "app/camera_settings_adapter.h"

#include "core/app_preferences.h"

namespace {

// What is stored under the key when it is text; a missing value or one of
// another type leaves the core to its default.
std::optional<QString> storedText(const AppPreferences& preferences, const char* key) {
    const QVariant stored = preferences.storedValue(QString::fromLatin1(key));
    if (!stored.isValid() || stored.typeId() != QMetaType::QString) return std::nullopt;
    return stored.toString();
}

}  // namespace

CameraSettingsAdapter::CameraSettingsAdapter(AppPreferences& preferences) : preferences_(preferences) {}

CameraSource CameraSettingsAdapter::cameraSource() const { return preferences_.cameraSource(); }

void CameraSettingsAdapter::setCameraSource(CameraSource source) { preferences_.setCameraSource(source); }

std::optional<QString> CameraSettingsAdapter::preferredCameraID() const {
    return storedText(preferences_, PreferenceKeys::preferredCameraID);
}

void CameraSettingsAdapter::setPreferredCameraID(const QString& id) { preferences_.setPreferredCameraID(id); }
