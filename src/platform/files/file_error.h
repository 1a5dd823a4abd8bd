#pragma once

#include <QString>

// Why a file operation failed. The detail is the system's own message (or the
// name concerned); errorDescription() is the sentence to show.
class FileError {
public:
    enum class Kind {
        targetExists,  // a file already lies at the target
        notFound,      // the file, or a folder on its path, is missing
        accessDenied,  // the system refuses this user, or the disk is read-only
        noSpace,       // the disk or the user's quota is full
        crossDevice,   // a rename between two file systems
        invalidName,   // the name is not a bare file name (detail: the name)
        noFreeName,    // the name and every numbered variant are taken (detail: the first path tried)
        linkRefused,   // a folder to be emptied or deleted from is a symbolic link (detail: its path)
        failed,        // anything else
    };

    // The error of a system call; the detail is the system's text for it.
    static FileError fromErrno(int error);
    static FileError invalidName(QString name) { return {Kind::invalidName, std::move(name)}; }
    static FileError noFreeName(QString firstPath) { return {Kind::noFreeName, std::move(firstPath)}; }
    static FileError linkRefused(QString path) { return {Kind::linkRefused, std::move(path)}; }
    // A failure known only by its text (a Qt file class's errorString()).
    static FileError failed(QString detail) { return {Kind::failed, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const FileError&, const FileError&) = default;

private:
    FileError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
