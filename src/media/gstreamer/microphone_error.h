#pragma once

#include <QString>

// Why the microphone gives no sound. The detail is GStreamer's own message
// where GStreamer failed, or the device's name; errorDescription() is the
// sentence for the log.
class MicrophoneError {
public:
    enum class Kind {
        noMicrophone,       // no sound input device was found
        cannotOpen,         // the device made no element (detail: its name)
        noConversion,       // the sound conversion elements are not installed
        cannotConnect,      // the source would not link to the conversion
        notStarted,         // the pipeline refused to play and said nothing more
        failed,             // GStreamer failed (detail: its message)
    };

    explicit MicrophoneError(Kind kind, QString detail = {}) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const MicrophoneError&, const MicrophoneError&) = default;

private:
    Kind kind_;
    QString detail_;
};
