#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One problem report as kept in "feedback.json". Dates are stored as seconds
// since 2001-01-01 00:00 UTC, with fraction; identifiers as upper-case UUIDs.
struct FeedbackEntry {
    QUuid id;
    QString name;
    QString email;
    QString issue;
    QDateTime submitted;
    // The file name of the kept copy in the attachments folder.
    std::optional<QString> attachment;
    QString appVersion;
    QString systemVersion;
    bool sent = false;

    // Seconds between the Unix epoch and 2001-01-01 00:00 UTC.
    static constexpr qint64 kReferenceOffset = 978'307'200;

    QJsonObject toJson() const;
    // Every member but "attachment" is required and typed; anything else
    // (another type, an id that is no UUID) is no entry.
    static std::optional<FeedbackEntry> fromJson(const QJsonObject& object);

    friend bool operator==(const FeedbackEntry&, const FeedbackEntry&) = default;
};

// The canonical text of an identifier: 36 characters, upper case, no braces.
QString upperUuid(const QUuid& id);
