#pragma once

#include <QString>

// The error of every capture engine; its description is what the user sees.
class CaptureEngineError {
public:
    enum class Kind { encodingFailed, saveFailed, writerSetupFailed, noFrameAvailable, notCapturing, cannotWrite };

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

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }

    QString errorDescription() const {
        switch (kind_) {
        case Kind::encodingFailed: return QStringLiteral("The capture could not be encoded: ") + detail_;
        case Kind::saveFailed: return QStringLiteral("The capture could not be saved to ") + detail_;
        case Kind::writerSetupFailed: return QStringLiteral("The video writer could not start: ") + detail_;
        case Kind::noFrameAvailable: return QStringLiteral("No camera frame was available to capture.");
        case Kind::notCapturing: return QStringLiteral("There is no capture in progress to finish.");
        case Kind::cannotWrite: return QStringLiteral("The movie could not be written to ") + detail_;
        }
        return detail_;
    }

    friend bool operator==(const CaptureEngineError&, const CaptureEngineError&) = default;

private:
    CaptureEngineError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
