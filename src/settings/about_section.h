#pragma once

#include "camera/devices/camera_device.h"
#include "camera/devices/capture_capabilities.h"
#include "core/profile.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class CaptureCore;
class ProfileStore;
class SettingsRow;

// The About tab's facts: the version, the camera in use, its largest picture
// and the current profile, each following its model. A missing fact reads
// "—", a missing camera "None found".
class AboutSection : public QWidget {
    Q_OBJECT

public:
    AboutSection(CaptureCore& capture, ProfileStore& profiles, QWidget* parent = nullptr);

    static QString cameraText(const std::optional<CameraDevice>& device);
    // "1920 × 1080"; "—" for a width below 1, whatever the height.
    static QString resolutionText(const CaptureCapabilities& capabilities);
    static QString profileText(const std::optional<Profile>& profile);

    QList<SettingsRow*> rows() const { return rows_; }
    SettingsRow* row(const QString& title) const;

private:
    QList<SettingsRow*> rows_;
};
