#pragma once

#include <QWidget>

class CaptureCore;
class SettingsRow;

// "Not available on this computer": the camera's hardware and platform
// limits (no flash; the highest frame rate it records at) as dimmed rows, and
// their footnote. Both rows always show; the frame rate follows the camera.
class UnavailableSection : public QWidget {
    Q_OBJECT

public:
    explicit UnavailableSection(CaptureCore& capture, QWidget* parent = nullptr);

    // "This camera records at <whole frames per second> fps.", or a dash
    // while the rate is not known (the camera has not run yet).
    static QString highSpeedReason(double framesPerSecond);

    QList<SettingsRow*> rows() const { return rows_; }

private:
    QList<SettingsRow*> rows_;
};
