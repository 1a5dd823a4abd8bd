#pragma once

#include "camera/devices/camera_settings_store.h"

#include <QHash>

// Keeps the camera settings for the life of the object only: the core's
// default until the application hands it its settings store, and the tests'.
class InMemoryCameraSettingsStore final : public CameraSettingsStore {
public:
    std::optional<QString> value(const QString& key) const override {
        const auto found = values_.constFind(key);
        if (found == values_.constEnd()) return std::nullopt;
        return *found;
    }
    void setValue(const QString& key, const QString& value) override { values_.insert(key, value); }

private:
    QHash<QString, QString> values_;
};
