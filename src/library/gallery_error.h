#pragma once

#include <QString>

// Why a capture file could not be removed, renamed or put back. The file is
// left where it was. errorDescription() is the sentence to show, and what
// the logs say.
class GalleryError {
public:
    enum class Kind {
        trashFailed,    // the move into Recently Deleted failed (detail: the system's reason)
        deleteFailed,   // deleting for good failed (detail: the system's reason)
        renameFailed,   // the move to the new name failed (detail: the system's reason)
        putBackFailed,  // the move out of Recently Deleted failed (detail: the system's reason)
        nameRefused,    // the new name is empty or no file name (detail: the name asked for)
        nameHidden,     // the new name begins with "." (detail: the name asked for)
        nameTooLong,    // the new name is longer than a file name may be (detail: the name asked for)
        namesTaken,     // the name and every numbered variant tried are taken (detail: the name)
        notInTrash,     // the entry names no file of Recently Deleted (detail: its stored name)
    };

    static GalleryError trashFailed(QString reason) { return {Kind::trashFailed, std::move(reason)}; }
    static GalleryError deleteFailed(QString reason) { return {Kind::deleteFailed, std::move(reason)}; }
    static GalleryError renameFailed(QString reason) { return {Kind::renameFailed, std::move(reason)}; }
    static GalleryError putBackFailed(QString reason) { return {Kind::putBackFailed, std::move(reason)}; }
    static GalleryError nameRefused(QString name) { return {Kind::nameRefused, std::move(name)}; }
    static GalleryError nameHidden(QString name) { return {Kind::nameHidden, std::move(name)}; }
    static GalleryError nameTooLong(QString name) { return {Kind::nameTooLong, std::move(name)}; }
    static GalleryError namesTaken(QString name) { return {Kind::namesTaken, std::move(name)}; }
    static GalleryError notInTrash(QString storedName) { return {Kind::notInTrash, std::move(storedName)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const GalleryError&, const GalleryError&) = default;

private:
    GalleryError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
