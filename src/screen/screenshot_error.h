#pragma once

#include <QString>

// Why a screenshot could not be saved; errorDescription() is the sentence to
// show.
class ScreenshotError {
public:
    enum class Kind {
        noPicture,    // there is no picture to save
        writeFailed,  // the PNG could not be written beside the screenshot folder's files (detail: the system's reason)
        saveFailed,   // the written file could not take its name (detail: the file system's reason)
    };

    static ScreenshotError noPicture() { return {Kind::noPicture, {}}; }
    static ScreenshotError writeFailed(QString reason = {}) { return {Kind::writeFailed, std::move(reason)}; }
    static ScreenshotError saveFailed(QString reason) { return {Kind::saveFailed, std::move(reason)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const {
        switch (kind_) {
        case Kind::noPicture: return QStringLiteral("There is no picture to save.");
        case Kind::writeFailed:
            return detail_.isEmpty() ? QStringLiteral("The screenshot could not be written.")
                                     : QStringLiteral("The screenshot could not be written: %1.").arg(detail_);
        case Kind::saveFailed: break;
        }
        return detail_.isEmpty() ? QStringLiteral("The screenshot could not be saved.") : detail_;
    }

    friend bool operator==(const ScreenshotError&, const ScreenshotError&) = default;

private:
    ScreenshotError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
