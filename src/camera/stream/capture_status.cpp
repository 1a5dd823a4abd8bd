/*
 * Maps a capture status to a fixed word for its kind; only a failure also carries its message, in
 * parentheses.
 */
#include "camera/stream/capture_status.h"

QString describe(const CaptureStatus& status) {
    switch (status.kind()) {
    case CaptureStatus::Kind::idle: return QStringLiteral("idle");
    case CaptureStatus::Kind::searching: return QStringLiteral("searching");
    case CaptureStatus::Kind::denied: return QStringLiteral("denied");
    case CaptureStatus::Kind::noCamera: return QStringLiteral("noCamera");
    case CaptureStatus::Kind::running: return QStringLiteral("running");
    case CaptureStatus::Kind::failed: return QStringLiteral("failed(%1)").arg(status.message());
    }
    // Reached only when the kind matches no case above; yields a null string.
    return {};
}
