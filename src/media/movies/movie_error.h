#pragma once

#include <QString>

// Why a movie could not be written or read. The detail is FFmpeg's own
// message where FFmpeg failed; errorDescription() is the sentence to show.
class MovieError {
public:
    enum class Kind {
        invalidSize,         // the picture size cannot be encoded (detail: "<width> × <height>")
        outOfMemory,
        noVideoEncoder,      // no H.264 encoder is installed
        noAudioEncoder,      // no AAC encoder is installed
        videoTrackRejected,  // the container refused the video track
        audioTrackRejected,  // the container refused the sound track
        emptyPicture,        // a picture to append is empty or not BGRA
        conversionFailed,    // a picture could not be converted for the encoder
        soundUnreadable,     // queued sound could not be read back
        noVideoTrack,        // the file to read has no video track
        noAudioTrack,        // the file to read has no sound track
        noFrame,             // no frame at or after the time asked for could be decoded
        noDecoder,           // no decoder is installed for a track of the file to read
        readFailed,          // the file to read is damaged or cut short (detail: FFmpeg's message)
        diskFull,            // the file's disk has no room left (detail: the system's words)
        failed,              // FFmpeg failed (detail: its message)
    };

    explicit MovieError(Kind kind, QString detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    // The failure of an FFmpeg call that returned `code` (a negative AVERROR);
    // a full disk is diskFull.
    static MovieError fromAverror(int code);
    // The failure to read a source that an FFmpeg call reported with `code`.
    static MovieError readFailed(int code);
    static MovieError invalidSize(int width, int height);

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const MovieError&, const MovieError&) = default;

private:
    Kind kind_;
    QString detail_;
};
