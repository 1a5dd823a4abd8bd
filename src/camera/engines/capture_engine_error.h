#pragma once

#include "media/movies/movie_salvage.h"

#include <QString>

// The error of every capture engine; its description is what the user sees.
class CaptureEngineError {
public:
    enum class Kind {
        encodingFailed,
        saveFailed,
        writerSetupFailed,
        noFrameAvailable,
        notCapturing,
        cannotWrite,
        diskFull,
        cutShort,
        keptUnnamed,
    };

    static CaptureEngineError encodingFailed(QString detail) { return {Kind::encodingFailed, std::move(detail)}; }
    // Writing the file failed: the detail names the folder and the system's
    // reason ("<folder>: <reason>").
    static CaptureEngineError saveFailed(const QString& folder, const QString& reason) {
        return {Kind::saveFailed, folder + QStringLiteral(": ") + reason};
    }
    static CaptureEngineError writerSetupFailed(QString detail) { return {Kind::writerSetupFailed, std::move(detail)}; }
    static CaptureEngineError noFrameAvailable() { return {Kind::noFrameAvailable, {}}; }
    static CaptureEngineError notCapturing() { return {Kind::notCapturing, {}}; }
    // The movie's folder cannot take the file: `reason` is the system's words.
    static CaptureEngineError cannotWrite(const QString& folder, const QString& reason) {
        return {Kind::cannotWrite, folder + QStringLiteral(": ") + reason};
    }
    // The disk of the movie's folder has no room left; the detail is the folder.
    static CaptureEngineError diskFull(QString folder) { return {Kind::diskFull, std::move(folder)}; }
    // A recording that `cause` stopped, of which the first `keptSeconds`
    // (whole seconds) were saved.
    static CaptureEngineError cutShort(const CaptureEngineError& cause, int keptSeconds) {
        CaptureEngineError error{Kind::cutShort, cause.errorDescription()};
        error.keptSeconds_ = keptSeconds;
        return error;
    }

    // What was written of a recording (`cause` stopped it, or it ended
    // whole) could not be named: it stays under its hidden name, which the
    // recovery at the next start names.
    static CaptureEngineError keptUnnamed(const QString& cause) { return {Kind::keptUnnamed, cause}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    int keptSeconds() const { return keptSeconds_; }

    QString errorDescription() const {
        switch (kind_) {
        case Kind::encodingFailed: return QStringLiteral("The capture could not be encoded: ") + detail_;
        case Kind::saveFailed: return QStringLiteral("The capture could not be saved to ") + detail_;
        case Kind::writerSetupFailed: return QStringLiteral("The video writer could not start: ") + detail_;
        case Kind::noFrameAvailable: return QStringLiteral("No camera frame was available to capture.");
        case Kind::notCapturing: return QStringLiteral("There is no capture in progress to finish.");
        case Kind::cannotWrite: return QStringLiteral("The movie could not be written to ") + detail_;
        case Kind::diskFull: return QStringLiteral("The disk is full.");
        case Kind::keptUnnamed: {
            const QString cause = detail_.endsWith(QLatin1Char('.')) ? detail_ : detail_ + QLatin1Char('.');
            return cause + QStringLiteral(" The recording is kept and joins your captures when Orlune next starts.");
        }
        case Kind::cutShort: {
            const QString cause = detail_.endsWith(QLatin1Char('.')) ? detail_ : detail_ + QLatin1Char('.');
            return cause + QStringLiteral(" The recording stopped and its first %1 %2 saved.")
                               .arg(MovieSalvage::lengthWords(keptSeconds_), keptSeconds_ == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        }
        }
        return detail_;
    }

    friend bool operator==(const CaptureEngineError&, const CaptureEngineError&) = default;

private:
    CaptureEngineError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
    int keptSeconds_ = 0;
};
