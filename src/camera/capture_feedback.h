#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// A transient message on the camera screen. Every message has a new id, so
// the same text shown twice is still two messages.
struct CaptureFeedback {
    QUuid id;
    QString text;
    bool isError = false;

    static CaptureFeedback make(QString text, bool isError) {
        return {QUuid::createUuid(), std::move(text), isError};
    }

    friend bool operator==(const CaptureFeedback&, const CaptureFeedback&) = default;
};

Q_DECLARE_METATYPE(CaptureFeedback)
