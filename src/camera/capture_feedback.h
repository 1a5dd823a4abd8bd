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

    // A message about something that went as asked.
    static CaptureFeedback info(QString text) { return {QUuid::createUuid(), std::move(text), false}; }
    // A message about a failure.
    static CaptureFeedback error(QString text) { return {QUuid::createUuid(), std::move(text), true}; }

    friend bool operator==(const CaptureFeedback&, const CaptureFeedback&) = default;
};

Q_DECLARE_METATYPE(CaptureFeedback)
