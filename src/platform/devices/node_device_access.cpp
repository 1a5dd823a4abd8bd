/*
 * Tests access by really opening the node, so the answer covers a missing or busy device as well
 * as permissions. It holds only for the moment of the check.
 */
#include "platform/devices/node_device_access.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::expected<void, DeviceAccessError> NodeDeviceAccess::check(const QString& devicePath) const {
    const QByteArray path = QFile::encodeName(devicePath);
    // O_CLOEXEC keeps the descriptor out of programs started by another thread meanwhile.
    const int descriptor = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(fromErrno(errno));
    ::close(descriptor);
    return {};
}

DeviceAccessError NodeDeviceAccess::fromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return DeviceAccessError::denied;
    case ENOENT:
    case ENODEV:
    case ENXIO: return DeviceAccessError::missing;
    case EBUSY: return DeviceAccessError::busy;
    default: return DeviceAccessError::other;
    }
}
