#pragma once

#include "camera/devices/camera_device.h"

#include <QString>

#include <optional>
#include <vector>

// Whether a phone camera is at hand, and its name, for the camera screen's help sheet.
class ContinuityStatus {
public:
    static ContinuityStatus available(QString name) { return ContinuityStatus(std::move(name)); }
    static ContinuityStatus unavailable() { return ContinuityStatus(std::nullopt); }

    // Available with the name of the first phone-like camera of the list, else unavailable.
    static ContinuityStatus current(const std::vector<CameraDevice>& devices);

    bool isAvailable() const { return name_.has_value(); }
    // The phone's name; empty when unavailable.
    QString name() const { return name_.value_or(QString()); }

    friend bool operator==(const ContinuityStatus&, const ContinuityStatus&) = default;

private:
    explicit ContinuityStatus(std::optional<QString> name) : name_(std::move(name)) {}
    std::optional<QString> name_;
};
