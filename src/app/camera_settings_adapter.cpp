#include "app/camera_settings_adapter.h"

#include "core/app_preferences.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCameraSettings, "com.renholt.tamsel.app")

CameraSettingsAdapter::CameraSettingsAdapter(AppPreferences& preferences) : preferences_(preferences) {}

std::optional<QString> CameraSettingsAdapter::value(const QString& key) const {
    const QVariant stored = preferences_.storedValue(key);
    if (!stored.isValid() || stored.typeId() != QMetaType::QString) return std::nullopt;
    return stored.toString();
}

void CameraSettingsAdapter::setValue(const QString& key, const QString& value) {
    if (key == QLatin1String(PreferenceKeys::cameraSource)) {
        preferences_.setCameraSource(value);
    } else if (key == QLatin1String(PreferenceKeys::preferredCameraID)) {
        preferences_.setPreferredCameraID(value);
    } else {
        qCWarning(lcCameraSettings) << "camera setting not kept:" << key;
    }
}
