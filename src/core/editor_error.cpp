/*
 * Builds the sentence for an error: the kind picks the wording, the subject matters only for reads
 * and writes, and the detail is appended or stands alone.
 */
#include "core/editor_error.h"

QString EditorError::errorDescription() const {
    switch (kind_) {
    case Kind::readFailed:
        return (subject_ == Subject::photo ? QStringLiteral("The photo could not be read: ")
                                           : QStringLiteral("The clip could not be read: ")) +
               detail_;
    case Kind::writeFailed:
        return (subject_ == Subject::photo ? QStringLiteral("The photo could not be written: ")
                                           : QStringLiteral("The edited clip could not be written: ")) +
               detail_;
    case Kind::unsupported: return detail_;
    // The factory leaves the detail empty here, so the sentence is fixed.
    case Kind::noAudioTrack: return QStringLiteral("This clip has no audio to clean up.");
    case Kind::platform: return detail_;
    }
    return detail_;
}
