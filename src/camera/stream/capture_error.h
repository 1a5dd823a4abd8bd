#pragma once

#include <QString>

// Why the capture session could not be set up for a camera; the description
// is what the user sees.
class CaptureError {
public:
    enum class Kind { cannotAddInput, cannotAddOutput, accessDenied, platform };

    static CaptureError cannotAddInput() { return {Kind::cannotAddInput, {}}; }
    static CaptureError cannotAddOutput() { return {Kind::cannotAddOutput, {}}; }
    static CaptureError accessDenied() { return {Kind::accessDenied, {}}; }
    // The media framework's own sentence (a source that cannot be made, say).
    static CaptureError platform(QString message) { return {Kind::platform, std::move(message)}; }

    Kind kind() const { return kind_; }

    QString errorDescription() const {
        switch (kind_) {
        case Kind::cannotAddInput: return QStringLiteral("The camera could not be added to the capture session.");
        case Kind::cannotAddOutput: return QStringLiteral("The video output could not be added to the capture session.");
        case Kind::accessDenied: return QStringLiteral("Access to the camera was refused.");
        case Kind::platform: return detail_;
        }
        return detail_;
    }

    friend bool operator==(const CaptureError&, const CaptureError&) = default;

private:
    CaptureError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
