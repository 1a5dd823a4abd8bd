/*
 * Words each refusal as a clause starting with "it", for a caller to put after the file's name;
 * only openToOthers and unreadable use the detail.
 */
#include "platform/files/private_file_error.h"

QString PrivateFileError::errorDescription() const {
    switch (kind_) {
    case Kind::missing: return QStringLiteral("it does not exist");
    case Kind::link: return QStringLiteral("it is a symbolic link");
    case Kind::notRegular: return QStringLiteral("it is not a regular file");
    case Kind::foreignOwner: return QStringLiteral("it belongs to another user");
    case Kind::openToOthers:
        return QStringLiteral("its mode %1 lets others in; make it 0600 (chmod 600)").arg(detail_);
    case Kind::tooLarge: return QStringLiteral("it is too large");
    // Leaves the switch for the return below, which copes with an empty detail.
    case Kind::unreadable: break;
    }
    return detail_.isEmpty() ? QStringLiteral("it cannot be read") : QStringLiteral("it cannot be read: %1").arg(detail_);
}
