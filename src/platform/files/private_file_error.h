#pragma once

#include <QString>

// Why a file meant to hold a secret was not read: it could be someone else's,
// or others could read it too. The detail is the system's own message where a
// call failed, or the permission bits found.
class PrivateFileError {
public:
    enum class Kind {
        missing,       // no file at that path
        link,          // a symbolic link, which is not followed
        notRegular,    // a folder, device or pipe
        foreignOwner,  // owned by another user
        openToOthers,  // the group or others have some permission (detail: the mode, "0644")
        tooLarge,      // longer than the reader takes
        unreadable,    // any other failure (detail: the system's message)
    };

    PrivateFileError(Kind kind, QString detail = {}) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    // Why, in words for a log line ("it is a symbolic link").
    QString errorDescription() const;

    friend bool operator==(const PrivateFileError&, const PrivateFileError&) = default;

private:
    Kind kind_;
    QString detail_;
};
