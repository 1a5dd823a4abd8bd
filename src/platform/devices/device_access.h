#pragma once

#include <QString>

#include <expected>

// Why a device node could not be opened.
enum class DeviceAccessError {
    denied,   // the system refuses this user the device (EACCES, EPERM)
    missing,  // the node does not exist (any more)
    busy,     // another program holds the device
    other,
};

// The sentence for each reason.
inline QString errorDescription(DeviceAccessError error) {
    switch (error) {
    case DeviceAccessError::denied: return QStringLiteral("This user may not use the device.");
    case DeviceAccessError::missing: return QStringLiteral("The device is no longer connected.");
    case DeviceAccessError::busy: return QStringLiteral("Another application is using the device.");
    case DeviceAccessError::other: break;
    }
    return QStringLiteral("The device could not be opened.");
}

// Whether this process may use a device node. The capture core asks before
// it opens a camera; tests replace it.
class DeviceAccess {
public:
    virtual ~DeviceAccess() = default;
    virtual std::expected<void, DeviceAccessError> check(const QString& devicePath) const = 0;
};
