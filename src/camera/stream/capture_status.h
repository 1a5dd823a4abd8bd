#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The camera's state as the capture core publishes it. `failed` carries the
// sentence to show; two statuses are equal when their kinds are and, for
// `failed`, their sentences too.
class CaptureStatus {
public:
    enum class Kind { idle, searching, denied, noCamera, running, failed };

    CaptureStatus() = default;
    static CaptureStatus idle() { return CaptureStatus(Kind::idle); }
    static CaptureStatus searching() { return CaptureStatus(Kind::searching); }
    static CaptureStatus denied() { return CaptureStatus(Kind::denied); }
    static CaptureStatus noCamera() { return CaptureStatus(Kind::noCamera); }
    static CaptureStatus running() { return CaptureStatus(Kind::running); }
    static CaptureStatus failed(QString message) { return CaptureStatus(Kind::failed, std::move(message)); }

    Kind kind() const { return kind_; }
    bool isRunning() const { return kind_ == Kind::running; }
    // The sentence of `failed`; empty for every other kind.
    const QString& message() const { return message_; }

    friend bool operator==(const CaptureStatus&, const CaptureStatus&) = default;

private:
    explicit CaptureStatus(Kind kind, QString message = {}) : kind_(kind), message_(std::move(message)) {}

    Kind kind_ = Kind::idle;
    QString message_;
};

// For logs and test output: "idle", …, "failed(message)".
QString describe(const CaptureStatus& status);

Q_DECLARE_METATYPE(CaptureStatus)
