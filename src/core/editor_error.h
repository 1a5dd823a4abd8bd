#pragma once

#include <QString>

// The error of saving to the photo library, batch export and editing. Its
// description is the sentence users and logs see.
class EditorError {
public:
    enum class Kind { readFailed, writeFailed, unsupported, noAudioTrack, platform };

    static EditorError readFailed(QString detail) { return {Kind::readFailed, std::move(detail)}; }
    static EditorError writeFailed(QString detail) { return {Kind::writeFailed, std::move(detail)}; }
    static EditorError unsupported(QString detail) { return {Kind::unsupported, std::move(detail)}; }
    static EditorError noAudioTrack() { return {Kind::noAudioTrack, {}}; }
    // A failure of the media libraries whose own sentence is the whole message.
    static EditorError platform(QString text) { return {Kind::platform, std::move(text)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const EditorError&, const EditorError&) = default;

private:
    EditorError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
