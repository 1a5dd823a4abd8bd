/*
 * Sorts the modes into photo and movie kinds by the list forMode() gives, so that reading and
 * writing the format use the same state property.
 */
#include "camera_ui/controls/capture_formats.h"

#include "core/orlune_state.h"

namespace {

// Only the movie list holds "mov", so the list itself decides the kind; editing it also steers
// current() and choose().
bool writesMovies(CaptureMode mode) { return CaptureFormats::forMode(mode).contains(QStringLiteral("mov")); }

}  // namespace

namespace CaptureFormats {

QStringList forMode(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::photo:
    case CaptureMode::portrait:
        return {QStringLiteral("heif"), QStringLiteral("png"), QStringLiteral("jpeg")};
    case CaptureMode::timeLapse:
    case CaptureMode::sloMo:
    case CaptureMode::video:
    case CaptureMode::cinematic:
        break;
    }
    return {QStringLiteral("mov"), QStringLiteral("mp4")};
}

QString current(const OrluneState& state) {
    return writesMovies(state.mode()) ? state.videoFormat() : state.format();
}

void choose(OrluneState& state, const QString& format) {
    if (writesMovies(state.mode()))
        state.setVideoFormat(format);
    else
        state.setFormat(format);
}

}  // namespace CaptureFormats
