#pragma once

#include <QString>

// The error of saving to the photo library, batch export and editing. Its
// description is the sentence users and logs see.
class EditorError {
public:
    enum class Kind { readFailed, writeFailed, unsupported, noAudioTrack, platform };
    // What a read or a write was of: the sentence names it.
    enum class Subject { clip, photo };

    static EditorError readFailed(QString detail, Subject subject = Subject::clip) {
        return {Kind::readFailed, std::move(detail), subject};
    }
    static EditorError writeFailed(QString detail, Subject subject = Subject::clip) {
        return {Kind::writeFailed, std::move(detail), subject};
    }
    static EditorError unsupported(QString detail) { return {Kind::unsupported, std::move(detail)}; }
    static EditorError noAudioTrack() { return {Kind::noAudioTrack, {}}; }
    // A failure of the media libraries whose own sentence is the whole message.
    static EditorError platform(QString text) { return {Kind::platform, std::move(text)}; }

    Kind kind() const { return kind_; }
    Subject subject() const { return subject_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const EditorError&, const EditorError&) = default;

private:
    EditorError(Kind kind, QString detail, Subject subject = Subject::clip)
        : kind_(kind), subject_(subject), detail_(std::move(detail)) {}

    Kind kind_;
    Subject subject_;
    QString detail_;
};
