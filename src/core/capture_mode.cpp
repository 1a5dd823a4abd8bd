/*
 * Maps modes to their stored and display strings, and reads stored strings back by searching the
 * first mapping, so writing and reading share one table.
 */
#include "core/capture_mode.h"

QString toRaw(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::timeLapse: return QStringLiteral("timeLapse");
    case CaptureMode::sloMo: return QStringLiteral("sloMo");
    case CaptureMode::photo: return QStringLiteral("photo");
    case CaptureMode::portrait: return QStringLiteral("portrait");
    case CaptureMode::video: return QStringLiteral("video");
    case CaptureMode::cinematic: return QStringLiteral("cinematic");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

std::optional<CaptureMode> captureModeFromRaw(const QString& raw) {
    // A mode left out of kAllCaptureModes could be written but not read back. "photo" matches on
    // the third pass; "Photo" matches nothing.
    for (const CaptureMode mode : kAllCaptureModes) {
        if (toRaw(mode) == raw) return mode;
    }
    return std::nullopt;
}

QString label(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::timeLapse: return QStringLiteral("TIME LAPSE");
    case CaptureMode::sloMo: return QStringLiteral("SLO-MO");
    case CaptureMode::photo: return QStringLiteral("PHOTO");
    case CaptureMode::portrait: return QStringLiteral("PORTRAIT");
    case CaptureMode::video: return QStringLiteral("VIDEO");
    case CaptureMode::cinematic: return QStringLiteral("CINEMATIC");
    }
    return {};
}
