#pragma once

#include <QString>

// Why what a movie part holds could not be kept; errorDescription() is the
// sentence for the log or the user, unchanged.
class RecordingRecoveryError {
public:
    enum class Kind {
        unreadable,  // the part could not be read (detail: the system's words)
        empty,       // it holds no complete fragment: nothing in it plays
        cannotCut,   // the torn end could not be cut off (detail: the system's words)
        cannotName,  // the movie could not be given its capture name (detail: why)
    };

    static RecordingRecoveryError unreadable(QString detail) { return {Kind::unreadable, std::move(detail)}; }
    static RecordingRecoveryError empty() { return {Kind::empty, {}}; }
    static RecordingRecoveryError cannotCut(QString detail) { return {Kind::cannotCut, std::move(detail)}; }
    static RecordingRecoveryError cannotName(QString detail) { return {Kind::cannotName, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const {
        switch (kind_) {
        case Kind::unreadable: return QStringLiteral("The unfinished recording could not be read: ") + detail_;
        case Kind::empty: return QStringLiteral("The unfinished recording holds nothing that plays.");
        case Kind::cannotCut: return QStringLiteral("The unfinished recording could not be cut: ") + detail_;
        case Kind::cannotName: return QStringLiteral("The unfinished recording could not be named: ") + detail_;
        }
        return detail_;
    }

    friend bool operator==(const RecordingRecoveryError&, const RecordingRecoveryError&) = default;

private:
    RecordingRecoveryError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
