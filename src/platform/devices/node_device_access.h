#pragma once

#include "platform/devices/device_access.h"

// Checks a device node by opening it for reading and writing, without
// blocking, and closing it again at once.
class NodeDeviceAccess final : public DeviceAccess {
public:
    std::expected<void, DeviceAccessError> check(const QString& devicePath) const override;

    static DeviceAccessError fromErrno(int error);
};
