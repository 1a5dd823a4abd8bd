/*
 * Builds errors from FFmpeg codes or picture sizes and turns them into sentences to show. The
 * factories store a kind and a detail text, and errorDescription() decides whether that detail is
 * used.
 */
#include "media/movies/movie_error.h"

#include "media/movies/ffmpeg_handles.h"

#include <cerrno>

// Only a full disk gets its own kind; other codes, out of memory included, become `failed` with
// FFmpeg's text.
MovieError MovieError::fromAverror(int code) {
    return MovieError(code == AVERROR(ENOSPC) ? Kind::diskFull : Kind::failed, Ffmpeg::errorText(code));
}

MovieError MovieError::readFailed(int code) { return MovieError(Kind::readFailed, Ffmpeg::errorText(code)); }

MovieError MovieError::invalidSize(int width, int height) {
    // For 1921 and 1080 the detail is "1921 × 1080", which errorDescription() puts into its
    // sentence.
    return MovieError(Kind::invalidSize, QStringLiteral("%1 × %2").arg(width).arg(height));
}

// Kinds with a fixed sentence ignore the detail, so diskFull shows the same words whatever FFmpeg
// said.
QString MovieError::errorDescription() const {
    switch (kind_) {
    case Kind::invalidSize: return QStringLiteral("The picture size %1 cannot be encoded.").arg(detail_);
    case Kind::outOfMemory: return QStringLiteral("Out of memory.");
    case Kind::noVideoEncoder: return QStringLiteral("No H.264 encoder is available.");
    case Kind::noAudioEncoder: return QStringLiteral("No AAC encoder is available.");
    case Kind::videoTrackRejected: return QStringLiteral("The writer rejected the video input.");
    case Kind::audioTrackRejected: return QStringLiteral("The writer rejected the audio input.");
    case Kind::emptyPicture: return QStringLiteral("The processed frame was empty.");
    case Kind::conversionFailed: return QStringLiteral("The picture could not be converted.");
    case Kind::soundUnreadable: return QStringLiteral("The sound buffer could not be read.");
    case Kind::noVideoTrack: return QStringLiteral("The file has no video track.");
    case Kind::noAudioTrack: return QStringLiteral("The file has no audio track.");
    case Kind::noFrame: return QStringLiteral("No frame could be decoded at that time.");
    case Kind::noDecoder: return QStringLiteral("No decoder is available for this movie.");
    case Kind::readFailed: return detail_.isEmpty() ? QStringLiteral("The movie could not be read.") : detail_;
    case Kind::diskFull: return QStringLiteral("The disk is full.");
    case Kind::failed: break;
    }
    // Reached by `failed` alone; the general sentence stands in when there is no detail.
    return detail_.isEmpty() ? QStringLiteral("The writer failed.") : detail_;
}
