/*
 * Builds one sentence from the stored kind and detail: a system reason follows a colon unchanged,
 * a name stands in quotation marks, and names refused as hidden or too long are shortened first.
 */
#include "library/gallery_error.h"

namespace {

// A name short enough to quote in a sentence: its start, then "…".
QString quotable(const QString& name) {
    // The count is in UTF-16 units: 40 stay whole, while 41 become the first 40 and the ellipsis.
    constexpr qsizetype kQuoted = 40;
    return name.size() <= kQuoted ? name : name.left(kQuoted) + QStringLiteral("…");
}

}  // namespace

QString GalleryError::errorDescription() const {
    switch (kind_) {
    case Kind::trashFailed: return QStringLiteral("Could not move to trash: ") + detail_;
    case Kind::deleteFailed: return QStringLiteral("Could not delete: ") + detail_;
    case Kind::renameFailed: return QStringLiteral("Rename failed: ") + detail_;
    case Kind::putBackFailed: return QStringLiteral("Could not put back: ") + detail_;
    // A single arg() call fills the sentence, so a "%1" inside the name stays as typed.
    case Kind::nameRefused: return QStringLiteral("“%1” cannot be used as a name.").arg(detail_);
    case Kind::nameHidden:
        return QStringLiteral("“%1” cannot be used as a name: a file whose name begins with “.” is hidden.")
            .arg(quotable(detail_));
    case Kind::nameTooLong: return QStringLiteral("“%1” is too long to be a file name.").arg(quotable(detail_));
    case Kind::namesTaken: return QStringLiteral("“%1” and every numbered name after it are taken.").arg(detail_);
    case Kind::notInTrash: return QStringLiteral("“%1” is not in Recently Deleted.").arg(detail_);
    }
    // Reached only when kind_ holds none of the listed values.
    return detail_;
}
