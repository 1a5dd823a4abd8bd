#pragma once

#include <QString>

// Why a still file could not be written. The detail is the encoder's or the
// file system's own sentence; errorDescription() is the sentence to show.
class StillWriteError {
public:
    enum class Kind {
        encodingFailed,  // the encoder could not make the picture (detail: its reason)
        notWritten,      // the folder refused the hidden file: open, write, flush or close (detail: the system's reason)
        notPublished,    // the finished file could not take its name (detail: the system's reason)
    };

    static StillWriteError encodingFailed(QString detail) { return {Kind::encodingFailed, std::move(detail)}; }
    static StillWriteError notWritten(QString detail) { return {Kind::notWritten, std::move(detail)}; }
    static StillWriteError notPublished(QString detail) { return {Kind::notPublished, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    // The detail itself: the encoder's or the system's sentence is the one a user can act on.
    QString errorDescription() const { return detail_; }

    friend bool operator==(const StillWriteError&, const StillWriteError&) = default;

private:
    StillWriteError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
